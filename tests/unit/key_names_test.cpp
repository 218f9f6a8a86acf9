// Full key names as the system gives them, and which of them the tree deletion refuses.
// Read on both builds (the layer's NtQueryKey and Wine's), so that the deletion's
// decision for a hive root is seen on each without deleting anything.
#include "key_names.h"

#include <gtest/gtest.h>

#include <tuple>

#include "behaviour/registry_test_key.h"
#include "fixtures/wide.h"

using KPWinRegistry::FullKeyName;
using KPWinRegistry::IsNeverEmptied;

namespace {

WideString Upper(WideString text) {
  for (WCHAR& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<WCHAR>(c - 'a' + 'A');
  return text;
}

// An open key, closed at the end of the scope.
class OpenedKey {
 public:
  OpenedKey(HKEY root, const WideString& path) {
    EXPECT_EQ(RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_), ERROR_SUCCESS) << Show(path);
  }
  ~OpenedKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

TEST(KeyNames, HiveRootsAndTheKeysOfRootsAreTold) {
  const struct {
    const char* name;
    bool refused;
  } cases[] = {
      {"\\REGISTRY", true},
      {"\\REGISTRY\\MACHINE", true},
      {"\\REGISTRY\\USER", true},
      {"\\REGISTRY\\MACHINE\\SOFTWARE", true},
      {"\\REGISTRY\\Machine\\System", true},
      {"\\REGISTRY\\USER\\.DEFAULT", true},
      {"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001", true},
      {"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001_Classes", true},
      {"\\REGISTRY\\A\\{5B2C9E1A-0000-4000-8000-000000000001}", true},
      // What HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG stand for, in any case.
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes", true},
      {"\\Registry\\Machine\\Software\\CLASSES", true},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\WOW6432Node\\Classes", true},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current", true},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\ControlSet001\\Hardware Profiles\\Current", true},
      {"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001\\Software\\Classes", true},
      // The 32-bit view of the machine's classes, under both its names; and every key
      // above one of these.
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes\\Wow6432Node", true},
      {"\\Registry\\Machine\\Software\\wow6432node\\CLASSES", true},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Wow6432Node", true},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet", true},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\ControlSet002\\Hardware Profiles", true},
      {"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001\\Software", true},
      // No name the system forms: refused in doubt.
      {"", true},
      {"\\", true},
      {"REGISTRY\\MACHINE\\SOFTWARE\\Example", true},
      {"\\REGISTRY\\MACHINE\\\\SOFTWARE\\Example", true},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Example\\", true},
      {"\\OTHER\\MACHINE\\SOFTWARE\\Example", true},
      // Keys inside a hive.
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Example", false},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes\\.txt", false},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\ClassesX", false},
      {"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001\\Software\\Example", false},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes\\Wow6432Node\\CLSID", false},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Wow6432Node\\Example", false},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\Setup", false},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services", false},
      {"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001_Classes\\.txt", false},
      {"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\Software", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsNeverEmptied(Widen(c.name)), c.refused);
  }
}

TEST(KeyNames, TheSystemNamesTheKeyAHandleRefersTo) {
  RegistryTestKey test_key;
  test_key.Make("deep\\er");
  OpenedKey deep(HKEY_CURRENT_USER, test_key.Path() + Widen("\\deep\\er"));
  const auto own = FullKeyName(deep.get());
  ASSERT_TRUE(own.has_value());
  const WideString expected_end = Upper(test_key.Path() + Widen("\\deep\\er"));
  EXPECT_EQ(Upper(*own).rfind(Widen("\\REGISTRY\\USER\\"), 0), 0u) << Show(*own);
  ASSERT_GT(own->size(), expected_end.size());
  EXPECT_EQ(Upper(*own).substr(own->size() - expected_end.size()), expected_end) << Show(*own);
  EXPECT_FALSE(IsNeverEmptied(*own));
  // The same value with the system's mark of a key of another computer: not read.
  EXPECT_FALSE(FullKeyName(reinterpret_cast<HKEY>(reinterpret_cast<ULONG_PTR>(deep.get()) | 1)));

  // Read only: the deletion would refuse these hive roots.
  for (const auto& [root, path, name] : {std::tuple<HKEY, const char*, const char*>{
                                             HKEY_LOCAL_MACHINE, "SOFTWARE", "\\REGISTRY\\MACHINE\\SOFTWARE"},
                                         {HKEY_LOCAL_MACHINE, "System", "\\REGISTRY\\MACHINE\\SYSTEM"},
                                         {HKEY_USERS, ".DEFAULT", "\\REGISTRY\\USER\\.DEFAULT"}}) {
    SCOPED_TRACE(name);
    OpenedKey hive(root, Widen(path));
    const auto got = FullKeyName(hive.get());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(Upper(*got), Upper(Widen(name)));
    EXPECT_TRUE(IsNeverEmptied(*got));
  }

  // A predefined key's value is no handle of ntdll's: its name cannot be told.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) EXPECT_FALSE(FullKeyName(root));
  EXPECT_FALSE(FullKeyName(nullptr));
}
