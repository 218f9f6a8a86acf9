// The listing, type, 64-bit and empty-key exports as the layer sees them: the calls they
// make and with what, and with each of those calls failing in turn, a failure whose last
// error is the system's, everything given back, and the data as they were.
#include <KPRegistry64.h>

#include <array>
#include <functional>

#include "layer/failure_sweep.h"
#include "layer/registry_library_fixture.h"

namespace {

using sweep::Step;
using w32layer::TraceRecorder;

class RegistryLibraryListing : public RegistryLibraryTest {};

TEST_F(RegistryLibraryListing, ListingOpensForReadingAndClosesAgain) {
  Make(u"sub\\child");
  WCHAR name[16];
  DWORD length = 0;
  TraceRecorder trace;
  ASSERT_EQ(KPREG_EnumSubKeyW(Key(), u"sub", 0, name, 16, &length), 1);
  EXPECT_EQ(SystemCalls(trace), (std::vector<std::string>{"RegOpenKeyExW", "RegEnumKeyExW", "RegCloseKey"}));
  EXPECT_EQ(trace.CallsOf("RegOpenKeyExW")[0], "RegOpenKeyExW(" + KeyText() + ", \"sub\", 0, 0x20019)");
  // The caller's own key is used as it is, and not closed.
  TraceRecorder own;
  ASSERT_EQ(KPREG_EnumValueW(Key(), nullptr, 0, nullptr, 0, &length, nullptr), 0);
  EXPECT_EQ(SystemCalls(own), (std::vector<std::string>{"RegEnumValueW"}));
}

// A name longer than the library's first buffer of 256 units: listed again into a larger one.
TEST_F(RegistryLibraryListing, ALongValueNameIsListedWhole) {
  const std::u16string long_name(1000, u'v');
  Write(u"", long_name, REG_DWORD, {1, 0, 0, 0});
  std::vector<WCHAR> name(1001);
  DWORD length = 0, type = 0;
  ASSERT_EQ(KPREG_EnumValueW(Key(), nullptr, 0, name.data(), 1001, &length, &type), 1);
  EXPECT_EQ(std::u16string(name.data()), long_name);
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(RegistryLibraryListing, DeletionOpensTheKeyAsItselfAndDeletesThroughThatHandle) {
  Make(u"empty");
  TraceRecorder trace;
  ASSERT_EQ(KPREG_DeleteKeyIfEmptyW(Key(), u"empty"), 1);
  EXPECT_EQ(SystemCalls(trace),
            (std::vector<std::string>{"GetModuleHandleW", "GetProcAddress", "RegOpenKeyExW", "GetModuleHandleW",
                                      "GetProcAddress", "NtQueryKey", "RegQueryInfoKeyW", "NtDeleteKey",
                                      "RegCloseKey"}));
  // REG_OPTION_OPEN_LINK, DELETE | KEY_QUERY_VALUE; the count of values asked of that handle.
  const std::string open = trace.CallsOf("RegOpenKeyExW")[0];
  EXPECT_EQ(open, "RegOpenKeyExW(" + KeyText() + ", \"empty\", 8, 0x10001)");
  const std::string handle = ArgumentOf(trace.CallsOf("NtDeleteKey")[0], 0);
  EXPECT_EQ(ArgumentOf(trace.CallsOf("RegQueryInfoKeyW")[0], 0), handle);
  EXPECT_EQ(ArgumentOf(trace.CallsOf("RegCloseKey")[0], 0), handle);
  EXPECT_FALSE(Exists(u"empty"));
}

// A sub-key made between the count and the deletion: the system's refusal keeps it, and
// the call tells why.
TEST_F(RegistryLibraryListing, ASubKeyMadeMeanwhileStays) {
  Make(u"vendor");
  w32layer::CallHook before("NtDeleteKey", 1, [] { w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Test\\vendor\\late"); });
  SetLastError(0);
  EXPECT_EQ(KPREG_DeleteKeyIfEmptyW(Key(), u"vendor"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_KEY_HAS_CHILDREN));
  EXPECT_TRUE(Exists(u"vendor\\late"));
}

// A sub-key that came before the deletion and went again before anyone could look: the
// refusal was for it, and says so.
TEST_F(RegistryLibraryListing, ASubKeyThatCameAndWentIsStillTheReason) {
  Make(u"vendor");
  const auto remove = [] { RegDeleteKeyW(HKEY_CURRENT_USER, u"Test\\vendor\\late"); };
  w32layer::CallHook came("NtDeleteKey", 1,
                          [] { w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Test\\vendor\\late"); });
  w32layer::CallHook went("RegQueryInfoKeyW", 2, remove);
  w32layer::CallHook went_at_close("RegCloseKey", 1, remove);
  SetLastError(0);
  EXPECT_EQ(KPREG_DeleteKeyIfEmptyW(Key(), u"vendor"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_KEY_HAS_CHILDREN));
  EXPECT_TRUE(Exists(u"vendor"));
}

// Each call with each of its layer calls failing: 0 with the failed call's error (a
// registry call that fails without one gives ERROR_INVALID_FUNCTION), or, where only
// giving something back failed (a handle, a copy), success; nothing left open; the data
// as they were.
TEST_F(RegistryLibraryListing, EachCallFailsWithTheSystemsError) {
  struct Places {
    std::array<WCHAR, 16> wide;
    std::array<char, 16> narrow;
    DWORD length, type, size;
    UINT64 number;
  } p{};
  DWORD last_error = 0;
  const auto reset = [&] {
    p.wide.fill(u'#');
    p.narrow.fill('#');
    p.length = p.type = p.size = 0xFEED;
    p.number = 0x5555;
  };
  const auto untouched = [&] {
    EXPECT_EQ(p.wide[0], u'#');
    EXPECT_EQ(p.narrow[0], '#');
    EXPECT_EQ(p.type, 0xFEEDu);
    EXPECT_EQ(p.size, 0xFEEDu);
    EXPECT_EQ(p.number, 0x5555u);
  };
  const w32layer::RegistryValue qword{REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}};
  const w32layer::RegistryValue saved{REG_QWORD, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}};
  struct Call {
    const char* name;
    std::function<unsigned char()> run;
    std::function<bool(bool done)> as_expected;  // the data and places after a run
  };
  const Call calls[] = {
      {"KPREG_EnumSubKeyW", [&] { return KPREG_EnumSubKeyW(Key(), u"sub", 0, p.wide.data(), 16, &p.length); },
       [&](bool done) { return !done || std::u16string(p.wide.data()) == u"child"; }},
      {"KPREG_EnumSubKeyA", [&] { return KPREG_EnumSubKeyA(Key(), "sub", 0, p.narrow.data(), 16, &p.length); },
       [&](bool done) { return !done || std::string(p.narrow.data()) == "child"; }},
      {"KPREG_EnumValueW",
       [&] { return KPREG_EnumValueW(Key(), u"sub", 0, p.wide.data(), 16, &p.length, &p.type); },
       [&](bool done) { return !done || p.type == REG_QWORD; }},
      {"KPREG_EnumValueA",
       [&] { return KPREG_EnumValueA(Key(), "sub", 0, p.narrow.data(), 16, &p.length, &p.type); },
       [&](bool done) { return !done || std::string(p.narrow.data()) == "q"; }},
      {"KPREG_QueryValueW", [&] { return KPREG_QueryValueW(Key(), u"sub", u"q", &p.type, &p.size); },
       [&](bool done) { return !done || p.size == 8; }},
      {"KPREG_LoadQwordA", [&] { return KPREG_LoadQwordA(Key(), "sub", "q", &p.number); },
       [&](bool done) { return !done || p.number == 0x0807060504030201u; }},
      {"KPREG_SaveQwordW", [&] { return KPREG_SaveQwordW(Key(), u"sub", u"q", 0x1122334455667788u); },
       [&](bool done) { return Read(u"sub", u"q") == (done ? saved : qword); }},
      {"KPREG_DeleteKeyIfEmptyW", [&] { return KPREG_DeleteKeyIfEmptyW(Key(), u"sub\\child"); },
       [&](bool done) { return Exists(u"sub\\child") == !done; }},
  };
  for (const Call& call : calls) {
    const sweep::Case c{call.name,
                        [&] {
                          reset();
                          Make(u"sub\\child");
                          Write(u"sub", u"q", qword.type, qword.data);
                        },
                        [&]() -> long long {
                          SetLastError(0x2BAD);
                          const unsigned char flag = call.run();
                          last_error = GetLastError();
                          return flag;
                        },
                        [&](const Step& step, long long result) {
                          if (step.Clean()) {
                            EXPECT_EQ(result, 1);
                            EXPECT_EQ(last_error, 0x2BADu);
                          } else if (sweep::IsRelease(step.function)) {
                            EXPECT_EQ(result, 1);  // what failed to be given back was no longer needed
                          } else {
                            EXPECT_EQ(result, 0);
                            if (step.function.rfind("Reg", 0) == 0) {
                              EXPECT_EQ(last_error, step.error ? step.error : ERROR_INVALID_FUNCTION);
                            } else {
                              EXPECT_TRUE(last_error != 0 && last_error != 0x2BADu) << last_error;
                            }
                          }
                          EXPECT_TRUE(call.as_expected(result == 1));
                          if (result != 1) untouched();
                        }};
    const sweep::Summary summary = sweep::Run(c);
    EXPECT_GT(summary.steps, 0u) << call.name;
  }
}

}  // namespace
