// The registry library's value loads and saves as the layer sees them: the two reads,
// texts stored without their terminator, values that change between the reads, and
// that every block and handle is given back.
#include <KPRegistry64.h>

#include <cstring>
#include <functional>

#include "layer/registry_library_fixture.h"

namespace {

using w32layer::FaultInjection;
using w32layer::Resource;
using w32layer::TraceRecorder;

class RegistryLibraryValues : public RegistryLibraryTest {};

TEST_F(RegistryLibraryValues, ATextWithoutTerminatorGetsOneOrFails) {
  Write(u"", u"bare", REG_SZ, TextBytes(u"abc", 0));  // 6 bytes, no zero character
  Write(u"", u"odd", REG_EXPAND_SZ, {'x', 0, 'y'});    // a character and a half

  WCHAR wide[8];
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"bare", wide, 3), 0);  // the data fit, the terminator not
  EXPECT_EQ(wide[0], u'#');
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"bare", wide, 4), 1);
  EXPECT_EQ(std::u16string(wide, 5), std::u16string(u"abc\0#", 5));
  // A last half character is no character: dropped, and the terminator put in its place.
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"odd", wide, 1), 0);
  EXPECT_EQ(wide[0], u'#');
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"odd", wide, 2), 1);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"x\0#", 3));
  Write(u"", u"halfzero", REG_SZ, {'a', 0, 0});
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"halfzero", wide, 2), 1);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"a\0#", 3));
  LPWSTR odd = nullptr;
  DWORD odd_length = 0;
  ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, u"odd", &odd, &odd_length), 1);
  EXPECT_EQ(odd_length, 2u);  // the whole characters
  EXPECT_EQ(std::u16string(odd), u"x");
  HeapFree(GetProcessHeap(), 0, odd);

  // The new block reports the stored size and still ends in a zero character.
  LPWSTR block = nullptr;
  DWORD length = 0;
  ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, u"bare", &block, &length), 1);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::u16string(block), u"abc");
  HeapFree(GetProcessHeap(), 0, block);

  // The narrow loads end the text at its stored size.
  char narrow[8];
  std::memset(narrow, '#', sizeof narrow);
  EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, "bare", narrow, 3), 0);
  EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, "bare", narrow, 4), 1);
  EXPECT_EQ(std::string(narrow, 5), std::string("abc\0#", 5));
  LPSTR text = nullptr;
  ASSERT_EQ(KPREG_LoadNewStringA(Key(), nullptr, "bare", &text, &length), 1);
  EXPECT_EQ(std::string(text), "abc");
  EXPECT_EQ(length, 3u);
  HeapFree(GetProcessHeap(), 0, text);
}

TEST_F(RegistryLibraryValues, OnlyAFourByteNumberLoads) {
  const std::vector<BYTE> sizes[] = {{1, 2}, {1, 2, 3, 4, 5}, {}};
  for (const auto& data : sizes) {
    SCOPED_TRACE(data.size());
    Write(u"", u"n", REG_DWORD, data);
    DWORD number = 0xAAAAAAAA;
    EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, u"n", &number), 0);
    EXPECT_EQ(number, 0xAAAAAAAAu);
  }
}

TEST_F(RegistryLibraryValues, TheStringLoadsTakeEveryTextType) {
  for (DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_LINK, REG_MULTI_SZ}) Write(u"", u"t" + std::u16string(1, u'0' + type), type, TextBytes(u"v"));
  Write(u"", u"q", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
  for (const char16_t* name : {u"t1", u"t2", u"t6", u"t7"}) {
    SCOPED_TRACE(Show(name));
    WCHAR wide[4] = {};
    EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, name, wide, 4), 1);
    EXPECT_EQ(std::u16string(wide), u"v");
  }
  WCHAR wide[8];
  BYTE bytes[8];
  DWORD number;
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"q", wide, 8), 0);
  EXPECT_EQ(KPREG_LoadBinaryW(Key(), nullptr, u"q", bytes, 8), 0);
  EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, u"q", &number), 0);
}

TEST_F(RegistryLibraryValues, LoadsReadTypeAndSizeThenTheData) {
  Write(u"s", u"v", REG_SZ, TextBytes(u"abc"));
  TraceRecorder trace;
  WCHAR wide[8];
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_LoadStringW(Key(), u"s", u"v", wide, 8), 1); });
  const auto reads = trace.CallsOf("RegQueryValueExW");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].substr(reads[0].find('"')), "\"v\", NULL, ptr, NULL, 0)");
  EXPECT_EQ(reads[1].substr(reads[1].find('"')), "\"v\", NULL, ptr, ptr, 8)");  // the type asked again
  EXPECT_EQ(SystemCalls(trace),
            (std::vector<std::string>{"RegOpenKeyExW", "RegQueryValueExW", "RegQueryValueExW", "RegCloseKey"}));
  EXPECT_EQ(trace.CallsOf("RegOpenKeyExW")[0], "RegOpenKeyExW(" + KeyText() + ", \"s\", 0, 0x20019)");
}

// Every load, as one call on the value "v" of the sub-key "s".
struct Load {
  const char* name;
  std::function<unsigned char(HKEY)> run;
  bool takes_block = true;  // a wide number load reads into room of its own, no heap block
};

std::vector<Load> LoadsOf(DWORD type) {
  static WCHAR wide[64];
  static char narrow[64];
  static BYTE bytes[64];
  static DWORD number;
  // What the LoadNew forms hand out, freed straight away: the counters then show only
  // what the library forgot.
  auto freed = [](void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
  };
  std::vector<Load> loads;
  if (type == REG_DWORD) {
    loads.push_back({"LoadNumberW", [](HKEY k) { return KPREG_LoadNumberW(k, u"s", u"v", &number); }, false});
    loads.push_back({"LoadNumberA", [](HKEY k) { return KPREG_LoadNumberA(k, "s", "v", &number); }});
  } else if (type == REG_BINARY) {
    loads.push_back({"LoadBinaryW", [](HKEY k) { return KPREG_LoadBinaryW(k, u"s", u"v", bytes, 64); }});
    loads.push_back({"LoadNewBinaryW", [=](HKEY k) {
                       BYTE* block = nullptr;
                       DWORD size = 0;
                       auto r = KPREG_LoadNewBinaryW(k, u"s", u"v", &block, &size);
                       freed(block);
                       return r;
                     }});
  } else {
    loads.push_back({"LoadStringW", [](HKEY k) { return KPREG_LoadStringW(k, u"s", u"v", wide, 64); }});
    loads.push_back({"LoadStringA", [](HKEY k) { return KPREG_LoadStringA(k, "s", "v", narrow, 64); }});
    loads.push_back({"LoadNewStringW", [=](HKEY k) {
                       LPWSTR block = nullptr;
                       auto r = KPREG_LoadNewStringW(k, u"s", u"v", &block, nullptr);
                       freed(block);
                       return r;
                     }});
    loads.push_back({"LoadNewStringA", [=](HKEY k) {
                       LPSTR block = nullptr;
                       DWORD length = 0;
                       auto r = KPREG_LoadNewStringA(k, "s", "v", &block, &length);
                       freed(block);
                       return r;
                     }});
  }
  return loads;
}

TEST_F(RegistryLibraryValues, EveryLoadFailsCleanly) {
  const struct {
    DWORD type;
    std::vector<BYTE> data;
  } values[] = {{REG_DWORD, {1, 0, 0, 0}}, {REG_BINARY, {1, 2, 3}}, {REG_SZ, TextBytes(u"abc")}};
  const struct {
    const char* title;
    const char* function;
    unsigned nth;
    DWORD error;
  } faults[] = {
      {"sub-key not opened", "RegOpenKeyExW", 1, ERROR_ACCESS_DENIED},
      {"first read refused", "RegQueryValueExW", 1, ERROR_ACCESS_DENIED},
      // The value grew between the two reads: its data no longer fit the block.
      {"value grew", "RegQueryValueExW", 2, ERROR_MORE_DATA},
      {"no block", "HeapAlloc", 1, 0},
  };
  const std::string no_block = "HeapAlloc";
  for (const auto& value : values) {
    Write(u"s", u"v", value.type, value.data);
    for (const Load& load : LoadsOf(value.type)) {
      SCOPED_TRACE(load.name);
      ExpectNothingLeft([&] { EXPECT_EQ(load.run(Key()), 1); });
      for (const auto& f : faults) {
        SCOPED_TRACE(f.title);
        FaultInjection fault(f.function, f.nth, f.error);
        const bool fails = load.takes_block || f.function != no_block;
        ExpectNothingLeft([&] { EXPECT_EQ(load.run(Key()), fails ? 0 : 1); });
      }
      // Loads never create the sub-key they name.
      ExpectNothingLeft([&] { EXPECT_EQ(load.run(HKEY_CURRENT_USER), 0); });
      EXPECT_FALSE(w32layer::RegistryKeyExists(HKEY_CURRENT_USER, u"s"));
    }
  }
}

// Another writer changes the value between the size query and the data read: a load
// never delivers data of a type it did not accept, nor more than the first read gave.
TEST_F(RegistryLibraryValues, AValueChangedBetweenTheReadsFailsTheLoad) {
  const struct {
    const char* title;
    w32layer::RegistryValue before, after;
  } changes[] = {
      {"number to bytes", {REG_DWORD, {1, 0, 0, 0}}, {REG_BINARY, {0xBB, 0xBB, 0xBB, 0xBB}}},
      {"bytes to number", {REG_BINARY, {1, 2, 3, 4}}, {REG_DWORD, {0xBB, 0xBB, 0xBB, 0xBB}}},
      {"text to list", {REG_SZ, TextBytes(u"abc")}, {REG_MULTI_SZ, TextBytes(u"xyz")}},
      {"text to bytes", {REG_EXPAND_SZ, TextBytes(u"abc")}, {REG_BINARY, TextBytes(u"xyz")}},
      {"text grew", {REG_SZ, TextBytes(u"abc")}, {REG_SZ, TextBytes(u"abcdef")}},
      {"bytes grew", {REG_BINARY, {1, 2}}, {REG_BINARY, {1, 2, 3, 4}}},
  };
  for (const auto& c : changes) {
    for (const Load& load : LoadsOf(c.before.type)) {
      SCOPED_TRACE(std::string(c.title) + ", " + load.name);
      Write(u"s", u"v", c.before.type, c.before.data);
      w32layer::CallHook change("RegQueryValueExW", 2, [&] { Write(u"s", u"v", c.after.type, c.after.data); });
      ExpectNothingLeft([&] { EXPECT_EQ(load.run(Key()), 0); });
    }
  }
  // What the caller passed stays as it was.
  Write(u"", u"n", REG_DWORD, {1, 0, 0, 0});
  w32layer::CallHook change("RegQueryValueExW", 2, [&] { Write(u"", u"n", REG_BINARY, {0xBB, 0xBB, 0xBB, 0xBB}); });
  DWORD number = 7;
  EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, u"n", &number), 0);
  EXPECT_EQ(number, 7u);
}

// A list handed out always ends in two zero characters, however it was stored.
TEST_F(RegistryLibraryValues, EveryLoadedListEnds) {
  const struct {
    const char* title;
    std::vector<BYTE> stored;
    std::u16string delivered;  // what the caller's buffer receives
  } lists[] = {
      {"closed", TextBytes(std::u16string(u"a\0b", 3), 2), std::u16string(u"a\0b\0\0", 5)},
      {"without the closing zero", TextBytes(std::u16string(u"a\0b", 3), 1), std::u16string(u"a\0b\0\0", 5)},
      {"without any zero", TextBytes(std::u16string(u"a\0b", 3), 0), std::u16string(u"a\0b\0\0", 5)},
      {"with half a character", {'a', 0, 0, 0, 'b', 0, 'c'}, std::u16string(u"a\0b\0\0", 5)},
      {"empty, one zero", {0, 0}, std::u16string(u"\0\0", 2)},
      {"empty, no bytes", {}, std::u16string(u"\0\0", 2)},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.title);
    Write(u"", u"list", REG_MULTI_SZ, c.stored);
    const DWORD exact = static_cast<DWORD>(c.delivered.size());
    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"list", wide, exact - 1), 0);
    EXPECT_EQ(wide[0], u'#');  // untouched
    EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, u"list", wide, exact), 1);
    EXPECT_EQ(std::u16string(wide, exact + 1), c.delivered + u"#");

    LPWSTR block = nullptr;
    DWORD length = 0;
    ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, u"list", &block, &length), 1);
    EXPECT_EQ(length, c.stored.size() / 2 * 2);  // the stored whole characters
    const std::size_t units = length / 2;
    EXPECT_EQ(std::u16string(block, units), std::u16string(c.delivered.data(), units));
    EXPECT_EQ(block[units], 0);  // the two zeros behind the data, inside the block
    EXPECT_EQ(block[units + 1], 0);
    EXPECT_GE(HeapSize(GetProcessHeap(), 0, block), SIZE_T{length + 4});
    HeapFree(GetProcessHeap(), 0, block);
  }
}

TEST_F(RegistryLibraryValues, LoadNewBlocksComeFromTheProcessHeap) {
  Write(u"", u"b", REG_BINARY, {1, 2, 3});
  const long before = w32layer::LiveCount(Resource::HeapBlock);
  BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_EQ(KPREG_LoadNewBinaryW(Key(), nullptr, u"b", &block, &size), 1);
  EXPECT_EQ(w32layer::LiveCount(Resource::HeapBlock), before + 1);
  EXPECT_GE(HeapSize(GetProcessHeap(), 0, block), SIZE_T{3});
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  EXPECT_EQ(w32layer::LiveCount(Resource::HeapBlock), before);
}

TEST_F(RegistryLibraryValues, SavesCreateTheSubKeyAndWriteOnce) {
  TraceRecorder trace;
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_SaveStringA(Key(), "s", "v", "ab"), 1); });
  EXPECT_EQ(SystemCalls(trace), (std::vector<std::string>{"RegCreateKeyExW", "RegSetValueExW", "RegCloseKey"}));
  EXPECT_EQ(trace.CallsOf("RegCreateKeyExW")[0],
            "RegCreateKeyExW(" + KeyText() + ", \"s\", 0, NULL, 0x0, 0x20006, NULL, ptr)");
  const std::string set = trace.CallsOf("RegSetValueExW")[0];
  EXPECT_EQ(set.substr(set.find('"')), "\"v\", 0, 1, [61 00 62 00 00 00], 6)");

  // The sub-key a save created stays when the write fails.
  FaultInjection fault("RegSetValueExW", 1, ERROR_ACCESS_DENIED);
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_SaveNumberW(Key(), u"t", u"v", 1), 0); });
  EXPECT_TRUE(Exists(u"t"));
  EXPECT_FALSE(Read(u"t", u"v"));
}

TEST_F(RegistryLibraryValues, RefusedSavesMakeNoRegistryCall) {
  const std::function<unsigned char()> refused[] = {
      [&] { return KPREG_SaveStringW(Key(), u"s", u"v", nullptr); },
      [&] { return KPREG_SaveExpandedStringW(Key(), u"s", u"v", nullptr); },
      [&] { return KPREG_SaveMultiStringW(Key(), u"s", u"v", nullptr); },
      [&] { return KPREG_SaveStringA(Key(), "s", "v", nullptr); },
      [&] { return KPREG_SaveStringA(Key(), "s", "v", ""); },
      [&] { return KPREG_SaveMultiStringA(Key(), "s", "v", ""); },
      [&] { return KPREG_SaveNumberA(Key(), "s", "", 1); },
      [&] { return KPREG_SaveBinaryW(Key(), u"s", u"v", nullptr, 4); },
      [&] { return KPREG_SaveNumberW(nullptr, nullptr, u"v", 1); },
      [&] { return KPREG_LoadStringA(Key(), "", "v", nullptr, 0); },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    TraceRecorder trace;
    ExpectNothingLeft([&] { EXPECT_EQ(refused[i](), 0); });
    EXPECT_TRUE(SystemCalls(trace).empty());
  }
  EXPECT_FALSE(Exists(u"s"));
}

}  // namespace

// The narrow text saves widen into blocks of their own; each goes back on every path.
TEST_F(RegistryLibraryValues, NarrowTextSavesGiveBackTheirBlocks) {
  const auto before = w32layer::ResourceCounts::Now();
  EXPECT_EQ(KPREG_SaveExpandedStringA(Key(), "s", "path", "%TEMP%\\caf\xE9"), 1);
  EXPECT_EQ(KPREG_SaveMultiStringA(Key(), "s", "list", "one"), 1);
  EXPECT_TRUE(w32layer::ResourceCounts::Now() == before);

  auto expanded = Read(u"s", u"path");
  ASSERT_TRUE(expanded);
  EXPECT_EQ(expanded->type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(expanded->data, TextBytes(u"%TEMP%\\caf\u00E9", 1));
  auto list = Read(u"s", u"list");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(list->data, TextBytes(u"one", 2));  // the text, its zero and the closing zero
}
