// The reason every failing registry export leaves as the thread's last error: one table
// of failing calls, each with the result it must give and the last error it must leave.
// The last error is set to a marker before each call, so a call that sets none fails.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <functional>

#include "behaviour/last_error_result.h"
#include "behaviour/registry_test_key.h"
#include "fixtures/sandbox.h"

namespace {

// A value pointer below 0x10000 that is no text.
template <class Ch>
const Ch* NoText() {
  return reinterpret_cast<const Ch*>(static_cast<ULONG_PTR>(0x100));
}

// A place for a result below 0x10000, where nothing can be written.
template <class T>
T* NoPlace() {
  return reinterpret_cast<T*>(static_cast<ULONG_PTR>(0x200));
}

// What a failing call returned, as one number: a handle (closed here), a flag or a code.
uint64_t Handed(HKEY key) {
  if (key) KPREG_CloseW(key);
  return reinterpret_cast<ULONG_PTR>(key);
}

struct Places {
  HKEY key;        // the test key, all access
  HKEY read_only;  // the same key opened for KEY_READ only
};

struct FailingCall {
  const char* what;
  std::function<uint64_t(const Places&)> call;
  uint64_t result;
  DWORD error;
};

const BYTE kSomeBytes[4] = {1, 2, 3, 4};

const FailingCall kFailingCalls[] = {
    // Handles: null, with the system's status or the refusal.
    {"open a missing key", [](const Places& p) { return Handed(KPREG_OpenW(p.key, KP_WIDE("missing"), KEY_READ)); },
     0, ERROR_FILE_NOT_FOUND},
    {"open below a null key", [](const Places&) { return Handed(KPREG_OpenW(nullptr, KP_WIDE("a"), KEY_READ)); }, 0,
     ERROR_INVALID_HANDLE},
    {"open with a name below 0x10000",
     [](const Places& p) { return Handed(KPREG_OpenW(p.key, NoText<WCHAR>(), KEY_READ)); }, 0,
     ERROR_INVALID_PARAMETER},
    {"open with an empty narrow name", [](const Places& p) { return Handed(KPREG_OpenA(p.key, "", KEY_READ)); }, 0,
     ERROR_INVALID_PARAMETER},
    {"create below a null key", [](const Places&) { return Handed(KPREG_CreateA(nullptr, "new", KEY_ALL_ACCESS)); },
     0, ERROR_INVALID_HANDLE},
    {"connect with an empty narrow machine name", [](const Places&) { return Handed(KPREG_ConnectA(HKEY_LOCAL_MACHINE, "")); },
     0, ERROR_INVALID_PARAMETER},

    // Loads.
    {"a missing value", [](const Places& p) { DWORD n; return KPREG_LoadNumberW(p.key, nullptr, KP_WIDE("missing"), &n); },
     0, ERROR_FILE_NOT_FOUND},
    {"a value of a missing key",
     [](const Places& p) { DWORD n; return KPREG_LoadNumberA(p.key, "missing", "number", &n); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a number that is text", [](const Places& p) { DWORD n; return KPREG_LoadNumberA(p.key, nullptr, "text", &n); },
     0, ERROR_INVALID_DATA},
    {"text that is a number",
     [](const Places& p) { LPWSTR t; return KPREG_LoadNewStringW(p.key, nullptr, KP_WIDE("number"), &t, nullptr); },
     0, ERROR_INVALID_DATA},
    {"bytes that are text",
     [](const Places& p) { BYTE b[64]; return KPREG_LoadBinaryW(p.key, nullptr, KP_WIDE("text"), b, sizeof b); }, 0,
     ERROR_INVALID_DATA},
    {"a number without a place", [](const Places& p) { return KPREG_LoadNumberW(p.key, nullptr, KP_WIDE("number"), nullptr); },
     0, ERROR_INVALID_PARAMETER},
    {"a value name below 0x10000",
     [](const Places& p) { DWORD n; return KPREG_LoadNumberW(p.key, nullptr, NoText<WCHAR>(), &n); }, 0,
     ERROR_INVALID_PARAMETER},
    {"text into a buffer one character too small",
     [](const Places& p) { WCHAR t[3]; return KPREG_LoadStringW(p.key, nullptr, KP_WIDE("text"), t, 3); }, 0,
     ERROR_MORE_DATA},
    {"narrow text into a buffer one byte too small",
     [](const Places& p) { char t[3]; return KPREG_LoadStringA(p.key, nullptr, "text", t, 3); }, 0, ERROR_MORE_DATA},
    {"bytes into a buffer too small",
     [](const Places& p) { BYTE b[3]; return KPREG_LoadBinaryA(p.key, nullptr, "bytes", b, sizeof b); }, 0,
     ERROR_MORE_DATA},
    {"narrow text of a character above U+00FF",
     [](const Places& p) { LPSTR t; return KPREG_LoadNewStringA(p.key, nullptr, "wide text", &t, nullptr); }, 0,
     ERROR_NO_UNICODE_TRANSLATION},
    {"narrow text that is empty",
     [](const Places& p) { char t[8]; return KPREG_LoadStringA(p.key, nullptr, "empty text", t, sizeof t); }, 0,
     ERROR_INVALID_DATA},

    // Places for the results below 0x10000: refused before the value is read.
    {"a number to below 0x10000",
     [](const Places& p) { return KPREG_LoadNumberW(p.key, nullptr, KP_WIDE("number"), NoPlace<DWORD>()); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a 64-bit number to below 0x10000",
     [](const Places& p) { return KPREG_LoadQwordA(p.key, nullptr, "number", NoPlace<UINT64>()); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a text to below 0x10000",
     [](const Places& p) { return KPREG_LoadStringW(p.key, nullptr, KP_WIDE("text"), NoPlace<WCHAR>(), 8); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a narrow text to below 0x10000",
     [](const Places& p) { return KPREG_LoadStringA(p.key, nullptr, "text", NoPlace<char>(), 8); }, 0,
     ERROR_INVALID_PARAMETER},
    {"bytes to below 0x10000",
     [](const Places& p) { return KPREG_LoadBinaryA(p.key, nullptr, "bytes", NoPlace<BYTE>(), 4); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a new block's size to below 0x10000",
     [](const Places& p) { BYTE* b; return KPREG_LoadNewBinaryW(p.key, nullptr, KP_WIDE("bytes"), &b, NoPlace<DWORD>()); },
     0, ERROR_INVALID_PARAMETER},
    {"a new text's length to below 0x10000",
     [](const Places& p) { LPSTR t; return KPREG_LoadNewStringA(p.key, nullptr, "text", &t, NoPlace<DWORD>()); }, 0,
     ERROR_INVALID_PARAMETER},
    {"bytes to save from below 0x10000",
     [](const Places& p) { return KPREG_SaveBinaryW(p.key, nullptr, KP_WIDE("new"), NoPlace<const BYTE>(), 4); }, 0,
     ERROR_INVALID_PARAMETER},

    // Saves.
    {"a save through a read-only handle",
     [](const Places& p) { return KPREG_SaveNumberW(p.read_only, nullptr, KP_WIDE("new"), 1); }, 0,
     ERROR_ACCESS_DENIED},
    {"a null text", [](const Places& p) { return KPREG_SaveStringW(p.key, nullptr, KP_WIDE("new"), nullptr); }, 0,
     ERROR_INVALID_PARAMETER},
    {"an empty narrow text", [](const Places& p) { return KPREG_SaveExpandedStringA(p.key, nullptr, "new", ""); }, 0,
     ERROR_INVALID_PARAMETER},
    {"an empty narrow list", [](const Places& p) { return KPREG_SaveMultiStringA(p.key, nullptr, "new", ""); }, 0,
     ERROR_INVALID_PARAMETER},
    {"bytes without data", [](const Places& p) { return KPREG_SaveBinaryA(p.key, nullptr, "new", nullptr, 4); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a sub-key name below 0x10000",
     [](const Places& p) { return KPREG_SaveBinaryW(p.key, NoText<WCHAR>(), KP_WIDE("new"), kSomeBytes, 4); }, 0,
     ERROR_INVALID_PARAMETER},

    // Deletions.
    {"every sub-key of a root", [](const Places&) { return KPREG_DeleteSubKeysW(HKEY_CURRENT_USER); }, 0,
     ERROR_ACCESS_DENIED},
    {"every sub-key of a null key", [](const Places&) { return KPREG_DeleteSubKeysA(nullptr); }, 0,
     ERROR_INVALID_HANDLE},
    {"a root itself", [](const Places&) { return KPREG_DeletelKeyW(HKEY_CURRENT_USER, nullptr, nullptr); }, 0,
     ERROR_ACCESS_DENIED},
    {"a hive root", [](const Places&) { return KPREG_DeletelKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr); }, 0,
     ERROR_ACCESS_DENIED},
    {"a missing key's tree", [](const Places& p) { return KPREG_DeletelKeyW(p.key, KP_WIDE("missing"), nullptr); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a missing value", [](const Places& p) { return KPREG_DeletelKeyA(p.key, nullptr, "missing"); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a value through a read-only handle", [](const Places& p) { return KPREG_DeletelKeyW(p.read_only, nullptr, KP_WIDE("text")); },
     0, ERROR_ACCESS_DENIED},
    {"an empty narrow sub-key name", [](const Places& p) { return KPREG_DeletelKeyA(p.key, "", nullptr); }, 0,
     ERROR_INVALID_PARAMETER},

    // The export: its code, also as the last error.
    {"an export of a null key",
     [](const Places&) { return static_cast<uint64_t>(KPREG_ExportKeyW(nullptr, KP_WIDE("C:\\x.hiv"), nullptr)); },
     ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
    {"an export without a file name",
     [](const Places& p) { return static_cast<uint64_t>(KPREG_ExportKeyA(p.key, nullptr, nullptr)); },
     ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
};

TEST(RegistryLastError, EveryFailingCallLeavesItsReason) {
  RegistryTestKey key;
  key.SetText("", "text", REG_SZ, "abc");
  key.SetText("", "empty text", REG_SZ, "");
  key.SetNumber("", "number", 7);
  key.Set("", "bytes", REG_BINARY, kSomeBytes, sizeof kSomeBytes);
  const WCHAR wide_text[] = {0x0100, 0};
  key.Set("", "wide text", REG_SZ, wide_text, sizeof wide_text);
  HKEY read_only = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.Path().c_str(), 0, KEY_READ, &read_only), ERROR_SUCCESS);
  const Places places{key.Key(), read_only};

  for (const FailingCall& c : kFailingCalls) {
    SCOPED_TRACE(c.what);
    const FlagAndError got = WithLastError([&] { return c.call(places); });
    EXPECT_EQ(got.flag, c.result);
    EXPECT_EQ(got.error, c.error);
  }
  RegCloseKey(read_only);
  // Nothing a refused call named was made.
  EXPECT_FALSE(key.Exists("new"));
  EXPECT_FALSE(key.Get("", "new"));
}

// Succeeding calls, many of which make system calls on their way that fail or set codes of
// their own (a size query, a missing sub-key looked for, a privilege adjusted): the last
// error after each is the marker the caller set.
struct SucceedingCall {
  const char* what;
  std::function<uint64_t(HKEY, const WideString& file)> call;
};

const SucceedingCall kSucceedingCalls[] = {
    {"open", [](HKEY k, const WideString&) { return Handed(KPREG_OpenW(k, KP_WIDE("sub"), KEY_READ)) != 0; }},
    {"create a new key", [](HKEY k, const WideString&) { return Handed(KPREG_CreateW(k, KP_WIDE("new\\deep"), KEY_ALL_ACCESS)) != 0; }},
    {"save a number below a new sub-key", [](HKEY k, const WideString&) { return uint64_t{KPREG_SaveNumberW(k, KP_WIDE("made"), KP_WIDE("n"), 1)}; }},
    {"save a text", [](HKEY k, const WideString&) { return uint64_t{KPREG_SaveStringW(k, nullptr, KP_WIDE("t"), KP_WIDE("abc"))}; }},
    {"load a number", [](HKEY k, const WideString&) { DWORD n; return uint64_t{KPREG_LoadNumberW(k, nullptr, KP_WIDE("number"), &n)}; }},
    {"load a new text", [](HKEY k, const WideString&) {
       LPWSTR t = nullptr;
       const uint64_t ok = KPREG_LoadNewStringW(k, nullptr, KP_WIDE("text"), &t, nullptr);
       if (t) HeapFree(GetProcessHeap(), 0, t);
       return ok;
     }},
    {"a value's type and size", [](HKEY k, const WideString&) { DWORD t, n; return uint64_t{KPREG_QueryValueW(k, nullptr, KP_WIDE("text"), &t, &n)}; }},
    {"enumerate a sub-key", [](HKEY k, const WideString&) { WCHAR n[32]; DWORD l; return uint64_t{KPREG_EnumSubKeyW(k, nullptr, 0, n, 32, &l)}; }},
    {"delete a value", [](HKEY k, const WideString&) { return uint64_t{KPREG_DeletelKeyW(k, nullptr, KP_WIDE("t"))}; }},
    {"delete an empty key", [](HKEY k, const WideString&) { return uint64_t{KPREG_DeleteKeyIfEmptyW(k, KP_WIDE("new\\deep"))}; }},
    {"delete every sub-key", [](HKEY k, const WideString&) { return uint64_t{KPREG_DeleteSubKeysW(k)}; }},
    {"export", [](HKEY k, const WideString& file) { return uint64_t{KPREG_ExportKeyW(k, file.c_str(), nullptr) == 0}; }},
};

TEST(RegistryLastError, EverySucceedingCallLeavesTheCallersLastError) {
  RegistryTestKey key;
  key.SetText("", "text", REG_SZ, "abc");
  key.SetNumber("", "number", 7);
  key.SetNumber("sub\\deeper", "n", 1);
  Sandbox sandbox;
  const WideString file = sandbox.Path("saved.hiv");
  for (const SucceedingCall& c : kSucceedingCalls) {
    SCOPED_TRACE(c.what);
    const FlagAndError got = WithLastError([&] { return c.call(key.Key(), file); });
    EXPECT_EQ(got.flag, 1u);
    EXPECT_EQ(got.error, kUntouchedError);
  }
  // The close of a key, which has no failure to tell.
  HKEY opened = KPREG_OpenW(key.Key(), nullptr, KEY_READ);
  ASSERT_NE(opened, nullptr);
  SetLastError(kUntouchedError);
  KPREG_CloseW(opened);
  EXPECT_EQ(GetLastError(), kUntouchedError);
}

}  // namespace
