// The tree deletion reads the full name of the key it opened before anything below it
// goes: a root or a hive root, however the caller reached it, is refused, and so is a key
// whose name cannot be read. Each process has a registry of its own here, so these cases
// run even where a failing guard would empty a hive.
#include <KPRegistry64.h>

#include <algorithm>

#include "layer/registry_library_fixture.h"

namespace {

using w32layer::FaultInjection;
using w32layer::TraceRecorder;

class RegistryLibraryHiveRoots : public RegistryLibraryTest {
 protected:
  // Whether the trace shows anything that empties or deletes a key.
  static bool TouchedKeys(const TraceRecorder& trace) {
    for (const char* call : {"RegQueryInfoKeyW", "RegEnumKeyW", "RegDeleteKeyW", "NtDeleteKey"})
      if (trace.Count(call)) return true;
    return false;
  }
};

// Canaries in every root and hive: none of them may go.
const struct {
  HKEY root;
  const char16_t* path;
} kCanaries[] = {
    {HKEY_CLASSES_ROOT, u"Canary\\Deeper"},
    {HKEY_CURRENT_USER, u"Canary\\Deeper"},
    {HKEY_LOCAL_MACHINE, u"Canary\\Deeper"},
    {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Canary\\Deeper"},
    {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Canary"},
    {HKEY_LOCAL_MACHINE, u"SOFTWARE\\WOW6432Node\\Classes\\Canary"},
    {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Wow6432Node\\Canary"},
    {HKEY_LOCAL_MACHINE, u"SYSTEM\\Canary"},
    {HKEY_USERS, u"Canary"},
    {HKEY_USERS, u".DEFAULT\\Canary"},
    {HKEY_CURRENT_CONFIG, u"Canary\\Deeper"},
};

TEST_F(RegistryLibraryHiveRoots, RootsAndHiveRootsReachedThroughAHandleAreRefused) {
  for (const auto& c : kCanaries) w32layer::WriteRegistryValue(c.root, c.path, u"v", REG_DWORD, {1, 0, 0, 0});
  const struct {
    const char* title;
    HKEY root;
    const char16_t* opened;   // the caller's handle: this key of the root; null: the root itself
    const char16_t* deleted;  // the sub-key name given to the deletion
  } cases[] = {
      {"HKLM\\SOFTWARE", HKEY_LOCAL_MACHINE, u"SOFTWARE", nullptr},
      {"HKLM\\SOFTWARE, empty name", HKEY_LOCAL_MACHINE, u"software", u""},
      {"HKLM\\SYSTEM", HKEY_LOCAL_MACHINE, u"SYSTEM\\", nullptr},
      {"HKLM", HKEY_LOCAL_MACHINE, nullptr, nullptr},
      {"SOFTWARE below a handle to HKLM", HKEY_LOCAL_MACHINE, nullptr, u"SOFTWARE"},
      {"HKU", HKEY_USERS, nullptr, nullptr},
      {".DEFAULT below a handle to HKU", HKEY_USERS, nullptr, u".DEFAULT"},
      {"HKU\\.DEFAULT", HKEY_USERS, u".DEFAULT", nullptr},
      {"HKCU", HKEY_CURRENT_USER, nullptr, nullptr},
      {"HKCU, empty name", HKEY_CURRENT_USER, u"", u""},
      {"HKCR", HKEY_CLASSES_ROOT, nullptr, nullptr},
      {"HKCC", HKEY_CURRENT_CONFIG, u"", nullptr},
      // What HKEY_CLASSES_ROOT stands for, named from the machine's root.
      {"HKLM\\SOFTWARE\\Classes", HKEY_LOCAL_MACHINE, nullptr, u"SOFTWARE\\Classes"},
      {"HKLM\\SOFTWARE\\WOW6432Node\\Classes", HKEY_LOCAL_MACHINE, u"SOFTWARE", u"wow6432node\\classes"},
      {"HKLM\\SOFTWARE\\Classes\\Wow6432Node", HKEY_LOCAL_MACHINE, nullptr, u"Software\\CLASSES\\wow6432node\\"},
      // A key above one of them.
      {"HKLM\\SOFTWARE\\WOW6432Node", HKEY_LOCAL_MACHINE, u"SOFTWARE", u"WOW6432Node"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const HKEY handle = KPREG_OpenW(c.root, c.opened, KEY_READ | KEY_WRITE | DELETE);
    ASSERT_NE(handle, nullptr);
    TraceRecorder trace;
    ExpectNothingLeft([&] {
      EXPECT_EQ(KPREG_DeletelKeyW(handle, c.deleted, nullptr), 0);
      EXPECT_EQ(KPREG_DeletelKeyA(handle, nullptr, nullptr), 0);  // the handle's own key
      EXPECT_EQ(KPREG_DeleteSubKeysW(handle), 0);
    });
    EXPECT_FALSE(TouchedKeys(trace));
    EXPECT_EQ(trace.Count("NtQueryKey"), 3u);
    KPREG_CloseW(handle);
  }
  // So is a connected root, and emptying one.
  const HKEY connected = KPREG_ConnectW(HKEY_LOCAL_MACHINE, nullptr);
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(KPREG_DeletelKeyW(connected, nullptr, nullptr), 0);
  EXPECT_EQ(KPREG_DeletelKeyW(connected, u"SOFTWARE", nullptr), 0);
  EXPECT_EQ(KPREG_DeleteSubKeysW(connected), 0);
  const HKEY users = KPREG_ConnectA(HKEY_USERS, nullptr);
  EXPECT_EQ(KPREG_DeleteSubKeysW(users), 0);
  KPREG_CloseW(users);
  for (const auto& c : kCanaries) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_TRUE(w32layer::ReadRegistryValue(c.root, c.path, u"v"));
  }

  // Deeper keys go through the same handles.
  EXPECT_EQ(KPREG_DeletelKeyW(connected, u"SOFTWARE\\Canary", nullptr), 1);
  KPREG_CloseW(connected);
  const HKEY user = KPREG_OpenW(HKEY_CURRENT_USER, nullptr, KEY_READ | KEY_WRITE);
  const HKEY config = KPREG_OpenW(HKEY_CURRENT_CONFIG, u"Canary", KEY_READ | KEY_WRITE);
  EXPECT_EQ(KPREG_DeletelKeyA(user, "Canary", nullptr), 1);
  EXPECT_EQ(KPREG_DeleteSubKeysW(config), 1);
  EXPECT_FALSE(w32layer::RegistryKeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Canary"));
  EXPECT_FALSE(w32layer::RegistryKeyExists(HKEY_CURRENT_USER, u"Canary"));
  EXPECT_TRUE(w32layer::RegistrySubKeyNames(HKEY_CURRENT_CONFIG, u"Canary").empty());
  EXPECT_TRUE(Exists(u""));  // the fixture's key beside the deleted canary
  KPREG_CloseW(user);
  KPREG_CloseW(config);
}

// In doubt the tree stays: ntdll or its NtQueryKey cannot be found, or the call fails,
// also on its second read of a name too long for the first.
TEST_F(RegistryLibraryHiveRoots, ATreeWhoseNameCannotBeReadStays) {
  const std::u16string long_part(200, u'x');
  const std::u16string long_path = u"s\\" + long_part + u"\\" + long_part + u"\\" + long_part;
  Write(long_path + u"\\t", u"v", REG_DWORD, {1, 0, 0, 0});
  HKEY s = nullptr;
  ASSERT_EQ(RegOpenKeyExW(Key(), u"s", 0, KEY_READ | KEY_WRITE, &s), ERROR_SUCCESS);
  const struct {
    const char* function;
    unsigned nth;
    DWORD error;
  } faults[] = {
      {"GetModuleHandleW", 1, ERROR_MOD_NOT_FOUND},
      {"GetProcAddress", 1, ERROR_PROC_NOT_FOUND},
      {"NtQueryKey", 1, 0xC0000001},  // STATUS_UNSUCCESSFUL
      {"NtQueryKey", 1, 0xC0000008},  // STATUS_INVALID_HANDLE, as for a remote handle
      {"NtQueryKey", 1, 0x80000005},  // STATUS_BUFFER_OVERFLOW without a larger length
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.function + std::string(" ") + std::to_string(f.error));
    TraceRecorder trace;
    ExpectNothingLeft([&] {
      FaultInjection fault(f.function, f.nth, f.error);
      EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"s", nullptr), 0);
    });
    ExpectNothingLeft([&] {
      FaultInjection fault(f.function, f.nth, f.error);
      EXPECT_EQ(KPREG_DeletelKeyA(s, nullptr, nullptr), 0);
    });
    EXPECT_FALSE(TouchedKeys(trace));
  }
  {
    // The long name needs a second read, which fails.
    const std::u16string deep = long_path.substr(2);
    HKEY target = nullptr;
    ASSERT_EQ(RegOpenKeyExW(s, deep.c_str(), 0, KEY_READ | KEY_WRITE, &target), ERROR_SUCCESS);
    TraceRecorder trace;
    FaultInjection fault("NtQueryKey", 2, 0xC0000001);
    EXPECT_EQ(KPREG_DeletelKeyW(target, nullptr, nullptr), 0);
    EXPECT_EQ(trace.Count("NtQueryKey"), 2u);
    EXPECT_FALSE(TouchedKeys(trace));
    RegCloseKey(target);
  }
  EXPECT_TRUE(Read(long_path + u"\\t", u"v"));
  RegCloseKey(s);
}

// A name longer than the first read's room is read again with the length the system
// asked for, and the deep key goes.
TEST_F(RegistryLibraryHiveRoots, ALongNameIsReadAgainWithTheLengthItNeeds) {
  const std::u16string part(200, u'y');
  const std::u16string path = part + u"\\" + part + u"\\" + part;
  Write(path + u"\\leaf", u"v", REG_DWORD, {1, 0, 0, 0});
  TraceRecorder trace;
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_DeletelKeyW(Key(), path.c_str(), nullptr), 1); });
  // Twice for the key opened as itself, twice for what its name leads to: the same key.
  const auto reads = trace.CallsOf("NtQueryKey");
  ASSERT_EQ(reads.size(), 4u);
  // \REGISTRY\USER\<SID>\Test\ and the path: the length field and the name's bytes.
  const std::u16string above = u"\\REGISTRY\\USER\\S-1-5-21-1111111111-2222222222-3333333333-1001\\Test\\";
  const std::size_t name_units = above.size() + path.size();
  EXPECT_EQ(ArgumentOf(reads[1], 3), std::to_string(4 + 2 * name_units));
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Exists(part + u"\\" + part));
}

}  // namespace
