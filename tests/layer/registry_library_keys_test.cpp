// The registry library's key operations as the layer sees them: which calls, in which
// order, with which arguments, and that every handle they open is closed again.
#include <KPRegistry64.h>

#include <algorithm>

#include "layer/registry_library_fixture.h"

namespace {

using w32layer::FaultInjection;
using w32layer::ScopedKeyRefusal;
using w32layer::TraceRecorder;

class RegistryLibraryKeys : public RegistryLibraryTest {
 protected:
  // a, b (with b1 and b2) and c, each of the leaves with a value.
  void MakeTree() {
    for (const char16_t* leaf : {u"a", u"b\\b1", u"b\\b2", u"c"}) Write(leaf, u"v", REG_DWORD, {1, 0, 0, 0});
    Write(u"", u"own", REG_DWORD, {2, 0, 0, 0});
  }
};

TEST_F(RegistryLibraryKeys, DeleteSubKeysWalksEachLevelFromTheLastIndex) {
  MakeTree();
  TraceRecorder trace;
  EXPECT_EQ(KPREG_DeleteSubKeysW(Key()), 1);
  EXPECT_TRUE(SubKeys().empty());
  EXPECT_TRUE(Read(u"", u"own"));

  // c, then b with b2 before b1, then a; each opened as itself, asked whether it is a
  // link, emptied, and deleted by its own handle before that handle is closed.
  EXPECT_EQ(ArgumentsOf(trace, "RegEnumKeyW", 1), (std::vector<std::string>{"2", "1", "1", "0", "0"}));
  EXPECT_EQ(ArgumentsOf(trace, "RegOpenKeyExW", 1),
            (std::vector<std::string>{"\"c\"", "\"b\"", "\"b2\"", "\"b1\"", "\"a\""}));
  for (const std::string& options : ArgumentsOf(trace, "RegOpenKeyExW", 2)) EXPECT_EQ(options, "8");
  for (const std::string& access : ArgumentsOf(trace, "RegOpenKeyExW", 3)) EXPECT_EQ(access, "0x3001F");
  for (const std::string& line : trace.CallsOf("RegQueryValueExW"))
    EXPECT_NE(line.find("\"SymbolicLinkValue\", NULL, ptr, NULL, 0)"), std::string::npos) << line;
  // The name buffer holds the longest name and its terminator: 1 + 1 at the top, 2 + 1 in b.
  EXPECT_EQ(ArgumentsOf(trace, "RegEnumKeyW", 3), (std::vector<std::string>{"2", "2", "3", "3", "3"}));
  EXPECT_EQ(trace.Count("RegDeleteKeyW"), 0u);
  EXPECT_EQ(trace.Count("NtDeleteKey"), 5u);
  EXPECT_EQ(trace.Count("RegCloseKey"), 5u);
  // Each key goes by the handle it was examined through, just before that is closed.
  const std::vector<std::string> calls = trace.Calls();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind("NtDeleteKey(", 0) == 0) {
      ASSERT_LT(i + 1, calls.size());
      EXPECT_EQ(calls[i + 1], "RegCloseKey(" + calls[i].substr(12));
    }
}

TEST_F(RegistryLibraryKeys, DeleteSubKeysWithoutSubKeysReadsOnlyTheNameAndTheCount) {
  Write(u"", u"own", REG_DWORD, {2, 0, 0, 0});
  TraceRecorder trace;
  EXPECT_EQ(KPREG_DeleteSubKeysA(Key()), 1);
  EXPECT_EQ(trace.Names(), (std::vector<std::string>{"GetModuleHandleW", "GetProcAddress", "NtQueryKey",
                                                     "GetModuleHandleW", "GetProcAddress", "RegQueryInfoKeyW"}));
  EXPECT_EQ(trace.CallsOf("RegQueryInfoKeyW")[0],
            "RegQueryInfoKeyW(" + KeyText() + ", NULL, NULL, NULL, ptr, ptr, NULL, NULL, NULL, NULL, NULL, NULL)");
  EXPECT_TRUE(Read(u"", u"own"));
}

TEST_F(RegistryLibraryKeys, ARefusedSubKeyEndsTheDeletionAndKeepsWhatIsLeft) {
  const struct {
    const char16_t* refused;
    std::vector<std::u16string> left;  // of a, b, b\b1, b\b2, c
  } cases[] = {
      {u"b", {u"a", u"b", u"b\\b1", u"b\\b2"}},  // c was visited before b
      {u"b\\b1", {u"a", u"b", u"b\\b1"}},        // b2 before b1; the failure below ends it all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.refused));
    MakeTree();
    ScopedKeyRefusal refusal(HKEY_CURRENT_USER, PathOf(c.refused), KEY_SET_VALUE);
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_DeleteSubKeysW(Key()), 0); });
    for (const char16_t* key : {u"a", u"b", u"b\\b1", u"b\\b2", u"c"}) {
      const bool left = std::find(c.left.begin(), c.left.end(), key) != c.left.end();
      EXPECT_EQ(Exists(key), left) << Show(key);
    }
  }
}

TEST_F(RegistryLibraryKeys, AnyFailingCallEndsTheDeletionWithEveryHandleClosed) {
  const struct {
    const char* function;
    unsigned nth;
    const WCHAR* subkey;  // nullptr: KPREG_DeleteSubKeysW of the test key
    const WCHAR* value;
  } faults[] = {
      // The test key's walk: c first, then b with b2 and b1; a is never reached.
      {"NtQueryKey", 1, nullptr, nullptr},       {"GetProcAddress", 2, nullptr, nullptr},
      {"RegQueryInfoKeyW", 1, nullptr, nullptr}, {"RegQueryInfoKeyW", 3, nullptr, nullptr},
      {"RegEnumKeyW", 3, nullptr, nullptr},      {"RegOpenKeyExW", 3, nullptr, nullptr},
      {"RegQueryValueExW", 2, nullptr, nullptr}, {"NtDeleteKey", 1, nullptr, nullptr},
      {"NtDeleteKey", 3, nullptr, nullptr},
      // One sub-key's tree, and a value of it.
      {"RegOpenKeyExW", 1, u"b", nullptr},       {"RegOpenKeyExW", 2, u"b", nullptr},
      {"RegQueryValueExW", 1, u"b", nullptr},    {"RegQueryInfoKeyW", 2, u"b", nullptr},
      {"NtDeleteKey", 3, u"b", nullptr},         {"RegDeleteValueW", 1, u"b\\b1", u"v"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(std::string(f.function) + " #" + std::to_string(f.nth) + (f.subkey ? " in " + Show(f.subkey) : ""));
    MakeTree();
    FaultInjection fault(f.function, f.nth, ERROR_ACCESS_DENIED);
    ExpectNothingLeft([&] {
      EXPECT_EQ(f.subkey ? KPREG_DeletelKeyW(Key(), f.subkey, f.value) : KPREG_DeleteSubKeysW(Key()), 0);
    });
    EXPECT_TRUE(Exists(u"a"));
    EXPECT_TRUE(Exists(u"b"));
  }
}

TEST_F(RegistryLibraryKeys, DeletelKeyCallsInOrder) {
  const std::string key = KeyText();
  const struct {
    const char* title;
    const WCHAR* subkey;
    const WCHAR* value;
    std::vector<std::string> calls;  // the registry calls, with their leading arguments
  } cases[] = {
      {"value of the key", nullptr, u"v", {"RegDeleteValueW(" + key + ", \"v\")"}},
      {"value of a sub-key",
       u"c",
       u"v",
       {"RegOpenKeyExW(" + key + ", \"c\", 0, 0x2001F)", "RegDeleteValueW(", "RegCloseKey("}},
      // The target of a tree is opened as itself (a link as the link) for DELETE too, its
      // full name read, and that of what the name leads to, before anything below it goes;
      // it goes by its own handle.
      {"sub-key tree",
       u"c",
       nullptr,
       {"GetModuleHandleW(\"ntdll.dll\")", "GetProcAddress(", "RegOpenKeyExW(" + key + ", \"c\", 8, 0x3001F)",
        "GetModuleHandleW(\"ntdll.dll\")", "GetProcAddress(", "NtQueryKey(", "RegOpenKeyExW(" + key + ", \"c\", 0, 0x1)",
        "GetModuleHandleW(\"ntdll.dll\")", "GetProcAddress(", "NtQueryKey(", "RegCloseKey(", "RegQueryValueExW(",
        "RegQueryInfoKeyW(", "NtDeleteKey(", "RegCloseKey("}},
      // The empty sub-key name, the system's name of the key itself: a null one is refused.
      // Only the target's names are read, not those of the keys below it. Once its sub-key
      // has gone, the target is listed again, and deleted when that listing is empty.
      {"the key itself",
       nullptr,
       nullptr,
       {"GetModuleHandleW(\"ntdll.dll\")", "GetProcAddress(", "RegOpenKeyExW(" + key + ", \"\", 8, 0x3001F)",
        "GetModuleHandleW(\"ntdll.dll\")", "GetProcAddress(", "NtQueryKey(", "RegOpenKeyExW(" + key + ", \"\", 0, 0x1)",
        "GetModuleHandleW(\"ntdll.dll\")", "GetProcAddress(", "NtQueryKey(", "RegCloseKey(", "RegQueryValueExW(",
        "RegQueryInfoKeyW(", "RegEnumKeyW(", "RegOpenKeyExW(", "RegQueryValueExW(", "RegQueryInfoKeyW(", "NtDeleteKey(",
        "RegCloseKey(", "RegQueryInfoKeyW(", "NtDeleteKey(", "RegCloseKey("}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    w32layer::ResetRegistry();
    Write(u"", u"v", REG_DWORD, {1, 0, 0, 0});
    Write(u"c", u"v", REG_DWORD, {1, 0, 0, 0});
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Test", 0, KEY_ALL_ACCESS, &handle), 0);
    const std::string shown = HandleText(handle);
    std::vector<std::string> lines;
    {
      TraceRecorder trace;
      EXPECT_EQ(KPREG_DeletelKeyW(handle, c.subkey, c.value), 1);
      for (const std::string& line : trace.Calls())
        if (line.rfind("Heap", 0) != 0) lines.push_back(line);
    }
    RegCloseKey(handle);
    ASSERT_EQ(lines.size(), c.calls.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string expected = c.calls[i];
      if (auto at = expected.find(key); at != std::string::npos) expected.replace(at, key.size(), shown);
      EXPECT_EQ(lines[i].substr(0, expected.size()), expected) << lines[i];
    }
  }
}

TEST_F(RegistryLibraryKeys, DeletelKeyFailures) {
  Make(u"s\\t");
  {
    // A key that may not be deleted is refused before anything below it goes.
    ScopedKeyRefusal refusal(HKEY_CURRENT_USER, PathOf(u"s"), DELETE);
    TraceRecorder trace;
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"s", nullptr), 0); });
    EXPECT_EQ(SystemCalls(trace), (std::vector<std::string>{"GetModuleHandleW", "GetProcAddress", "RegOpenKeyExW"}));
    EXPECT_TRUE(Exists(u"s\\t"));
    // So is the key itself, through a handle of the caller's.
    HKEY s = nullptr;
    ASSERT_EQ(RegOpenKeyExW(Key(), u"s", 0, KEY_READ | KEY_WRITE, &s), 0);
    EXPECT_EQ(KPREG_DeletelKeyW(s, nullptr, nullptr), 0);
    EXPECT_EQ(KPREG_DeletelKeyA(s, nullptr, nullptr), 0);
    RegCloseKey(s);
    EXPECT_TRUE(Exists(u"s\\t"));
  }
  {
    ScopedKeyRefusal refusal(HKEY_CURRENT_USER, PathOf(u"s"), KEY_SET_VALUE);
    TraceRecorder trace;
    EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"s", u"v"), 0);
    EXPECT_EQ(SystemCalls(trace), std::vector<std::string>{"RegOpenKeyExW"});
  }
  TraceRecorder trace;
  EXPECT_EQ(KPREG_DeletelKeyW(nullptr, nullptr, u"v"), 0);
  EXPECT_TRUE(trace.Calls().empty());
}

// A root, in either 64-bit form, is never deleted nor emptied, by a deletion of the key
// itself or of its sub-keys; nor is a hive mounted below HKEY_LOCAL_MACHINE or HKEY_USERS.
TEST_F(RegistryLibraryKeys, RootsAndHivesAreNeverDeleted) {
  const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG};
  for (HKEY root : roots) w32layer::WriteRegistryValue(root, u"Canary\\Deeper", u"v", REG_DWORD, {1, 0, 0, 0});
  const auto zero_extended = [](HKEY root) {
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(root))));
  };
  for (HKEY root : roots) {
    for (HKEY form : {root, zero_extended(root)}) {
      SCOPED_TRACE(HandleText(form));
      TraceRecorder trace;
      EXPECT_EQ(KPREG_DeletelKeyW(form, nullptr, nullptr), 0);
      EXPECT_EQ(KPREG_DeletelKeyW(form, u"", nullptr), 0);
      EXPECT_EQ(KPREG_DeletelKeyW(form, u"\\", nullptr), 0);
      EXPECT_EQ(KPREG_DeletelKeyA(form, nullptr, nullptr), 0);
      EXPECT_EQ(KPREG_DeleteSubKeysW(form), 0);
      EXPECT_EQ(KPREG_DeleteSubKeysA(form), 0);
      EXPECT_TRUE(trace.Calls().empty());
      EXPECT_TRUE(w32layer::ReadRegistryValue(root, u"Canary\\Deeper", u"v"));
    }
  }
  const struct {
    HKEY root;
    const char16_t* hive;  // as a caller names it
    const char16_t* canary;
  } hives[] = {{HKEY_LOCAL_MACHINE, u"SOFTWARE", u"SOFTWARE\\Canary"},
               {HKEY_LOCAL_MACHINE, u"system\\", u"SYSTEM\\Canary"},
               {HKEY_USERS, u".DEFAULT", u".DEFAULT\\Canary"}};
  for (const auto& h : hives) {
    SCOPED_TRACE(Show(h.hive));
    w32layer::WriteRegistryValue(h.root, h.canary, u"v", REG_DWORD, {1, 0, 0, 0});
    for (HKEY form : {h.root, zero_extended(h.root)}) {
      TraceRecorder trace;
      EXPECT_EQ(KPREG_DeletelKeyW(form, h.hive, nullptr), 0);
      EXPECT_TRUE(trace.Calls().empty());
    }
    EXPECT_TRUE(w32layer::ReadRegistryValue(h.root, h.canary, u"v"));
  }
  // Deeper keys of a hive, and a root's values, go as usual.
  EXPECT_EQ(KPREG_DeletelKeyW(zero_extended(HKEY_LOCAL_MACHINE), u"SOFTWARE\\Canary", nullptr), 1);
  EXPECT_EQ(KPREG_DeletelKeyW(zero_extended(HKEY_CURRENT_USER), nullptr, u"v"), 0);  // no such value
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"", u"v", REG_DWORD, {1, 0, 0, 0});
  EXPECT_EQ(KPREG_DeletelKeyW(zero_extended(HKEY_CURRENT_USER), nullptr, u"v"), 1);
}

TEST_F(RegistryLibraryKeys, OpenCreateConnectPassTheirArgumentsOn) {
  TraceRecorder trace;
  HKEY opened = KPREG_OpenA(Key(), nullptr, KEY_READ);
  HKEY created = KPREG_CreateW(Key(), u"new", KEY_WRITE);
  HKEY local = KPREG_ConnectW(HKEY_LOCAL_MACHINE, w32layer::LocalComputerName().c_str());
  HKEY remote = KPREG_ConnectW(HKEY_USERS, u"\\\\ELSEWHERE");
  EXPECT_NE(opened, nullptr);
  EXPECT_NE(created, nullptr);
  EXPECT_NE(local, nullptr);
  EXPECT_EQ(remote, nullptr);
  std::string machine = "\"";
  for (char16_t c : w32layer::LocalComputerName()) machine += static_cast<char>(c);  // a host name: ASCII
  machine += '"';
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{
                               "RegOpenKeyExW(" + KeyText() + ", NULL, 0, 0x20019)",
                               "RegCreateKeyExW(" + KeyText() + ", \"new\", 0, NULL, 0x0, 0x20006, NULL, ptr)",
                               "RegConnectRegistryW(" + machine + ", HKEY_LOCAL_MACHINE)",
                               "RegConnectRegistryW(\"\\\\ELSEWHERE\", HKEY_USERS)",
                           }));
  EXPECT_EQ(w32layer::LiveCount(w32layer::Resource::RegistryKey), 4);
  trace.Clear();
  for (HKEY handle : {opened, created, local}) KPREG_CloseW(handle);
  KPREG_CloseW(nullptr);
  KPREG_CloseA(nullptr);
  EXPECT_EQ(trace.Names(), (std::vector<std::string>{"RegCloseKey", "RegCloseKey", "RegCloseKey"}));
}

TEST_F(RegistryLibraryKeys, NarrowFormsCallNothingForAnEmptyText) {
  Make(u"s");
  TraceRecorder trace;
  ExpectNothingLeft([&] {
    EXPECT_EQ(KPREG_OpenA(Key(), "", KEY_READ), nullptr);
    EXPECT_EQ(KPREG_CreateA(Key(), "", KEY_READ), nullptr);
    EXPECT_EQ(KPREG_ConnectA(HKEY_LOCAL_MACHINE, ""), nullptr);
    EXPECT_EQ(KPREG_DeletelKeyA(Key(), "", nullptr), 0);
    EXPECT_EQ(KPREG_DeletelKeyA(Key(), "s", ""), 0);  // the sub-key's copy is freed too
  });
  EXPECT_TRUE(SystemCalls(trace).empty());
  EXPECT_TRUE(Exists(u"s"));

  trace.Clear();
  EXPECT_EQ(KPREG_DeletelKeyA(Key(), "s", nullptr), 1);
  EXPECT_EQ(trace.CallsOf("RegOpenKeyExW")[0], "RegOpenKeyExW(" + KeyText() + ", \"s\", 8, 0x3001F)");
  EXPECT_EQ(trace.Count("NtDeleteKey"), 1u);
  EXPECT_FALSE(Exists(u"s"));
}

}  // namespace
