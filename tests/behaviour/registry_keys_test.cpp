// Opening, creating, connecting, closing and deleting keys through the exported functions.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include "behaviour/registry_test_key.h"

namespace {

class RegistryKeys : public ::testing::Test {
 protected:
  RegistryTestKey test_key_;
  HKEY Key() const { return test_key_.Key(); }
};

TEST_F(RegistryKeys, OpenAndCreateHandOutWorkingHandles) {
  EXPECT_EQ(KPREG_OpenW(Key(), Widen("missing").c_str(), KEY_READ), nullptr);

  HKEY created = KPREG_CreateW(Key(), Widen("a\\b").c_str(), KEY_ALL_ACCESS);
  ASSERT_NE(created, nullptr);
  const DWORD number = 7;
  EXPECT_EQ(RegSetValueExW(created, Widen("n").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  KPREG_CloseW(created);
  EXPECT_TRUE(test_key_.Get("a\\b", "n").has_value());

  // Creating an existing key opens it; the caller is not told which of the two happened.
  HKEY again = KPREG_CreateW(Key(), Widen("a\\b").c_str(), KEY_READ);
  ASSERT_NE(again, nullptr);
  KPREG_CloseW(again);

  HKEY opened = KPREG_OpenW(Key(), Widen("a").c_str(), KEY_READ);
  ASSERT_NE(opened, nullptr);
  DWORD count = 0;
  EXPECT_EQ(RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 1u);
  KPREG_CloseW(opened);

  HKEY narrow = KPREG_OpenA(Key(), "a\\b", KEY_READ);
  ASSERT_NE(narrow, nullptr);
  KPREG_CloseA(narrow);
  HKEY itself = KPREG_OpenA(Key(), nullptr, KEY_READ);  // a null name opens the key itself
  ASSERT_NE(itself, nullptr);
  KPREG_CloseA(itself);
  KPREG_CloseW(nullptr);
  KPREG_CloseA(nullptr);
}

TEST_F(RegistryKeys, NarrowFormsRefuseTheEmptyText) {
  // The system would open the key itself for an empty name; the narrow forms never ask it.
  EXPECT_EQ(KPREG_OpenA(Key(), "", KEY_READ), nullptr);
  EXPECT_EQ(KPREG_CreateA(Key(), "", KEY_READ), nullptr);
  EXPECT_EQ(KPREG_ConnectA(HKEY_LOCAL_MACHINE, ""), nullptr);
  HKEY wide = KPREG_OpenW(Key(), Widen("").c_str(), KEY_READ);
  EXPECT_NE(wide, nullptr);
  KPREG_CloseW(wide);
}

TEST_F(RegistryKeys, NarrowBytesAboveAsciiBecomeLatin1Characters) {
  HKEY created = KPREG_CreateA(Key(), "\x80-caf\xE9-\xFF", KEY_READ);
  ASSERT_NE(created, nullptr);
  KPREG_CloseA(created);
  const WCHAR expected[] = {0x80, '-', 'c', 'a', 'f', 0xE9, '-', 0xFF, 0};
  EXPECT_TRUE(test_key_.Exists(WideString(expected)));
}

TEST_F(RegistryKeys, ConnectToThisComputer) {
  for (HKEY connected : {KPREG_ConnectW(HKEY_LOCAL_MACHINE, nullptr), KPREG_ConnectA(HKEY_LOCAL_MACHINE, nullptr)}) {
    ASSERT_NE(connected, nullptr);
    DWORD count = 0;
    EXPECT_EQ(RegQueryInfoKeyW(connected, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    KPREG_CloseW(connected);
  }
  EXPECT_EQ(KPREG_ConnectW(HKEY_LOCAL_MACHINE, Widen("\\\\kp-no-such-machine").c_str()), nullptr);
}

TEST_F(RegistryKeys, DeleteSubKeysRemovesTheTreeAndKeepsTheKeysValues) {
  test_key_.SetNumber("", "own", 1);
  test_key_.SetNumber("a\\a1\\a11", "deep", 2);
  test_key_.Make("a\\a2");
  test_key_.SetNumber("b", "v", 3);
  test_key_.Make("c");
  EXPECT_EQ(KPREG_DeleteSubKeysW(Key()), 1);
  EXPECT_EQ(test_key_.SubKeyCount(), 0u);
  EXPECT_TRUE(test_key_.Get("", "own").has_value());

  // Nothing below: nothing to do, and still success; the narrow form is the same routine.
  EXPECT_EQ(KPREG_DeleteSubKeysW(Key()), 1);
  test_key_.Make("x\\y");
  EXPECT_EQ(KPREG_DeleteSubKeysA(Key()), 1);
  EXPECT_EQ(test_key_.SubKeyCount(), 0u);
  EXPECT_TRUE(test_key_.Get("", "own").has_value());
}

// Each case starts from: value "v" in the key, sub-key "s" with value "sv" and a tree
// "s\t\u" below it.
struct DeleteCase {
  const char* title;
  const char* subkey;  // nullptr: none
  const char* value;   // nullptr: none
  unsigned char result;
  bool v, s, sv, t;  // what is left afterwards
};

const DeleteCase kDeleteCases[] = {
    {"value of the key", nullptr, "v", 1, false, true, true, true},
    {"value of a sub-key", "s", "sv", 1, true, true, false, true},
    {"sub-key with its tree", "s", nullptr, 1, true, false, false, false},
    {"deeper sub-key", "s\\t", nullptr, 1, true, true, true, false},
    {"missing value", nullptr, "nothing", 0, true, true, true, true},
    {"missing value of a sub-key", "s", "nothing", 0, true, true, true, true},
    {"missing sub-key", "nothing", nullptr, 0, true, true, true, true},
    {"value of a missing sub-key", "nothing", "v", 0, true, true, true, true},
};

class RegistryDelete : public RegistryKeys {
 protected:
  void Prepare() {
    test_key_.SetNumber("", "v", 1);
    test_key_.SetNumber("s", "sv", 2);
    test_key_.Make("s\\t\\u");
  }
  void ExpectLeft(const DeleteCase& c) {
    EXPECT_EQ(test_key_.Get("", "v").has_value(), c.v);
    EXPECT_EQ(test_key_.Exists("s"), c.s);
    EXPECT_EQ(test_key_.Get("s", "sv").has_value(), c.sv);
    EXPECT_EQ(test_key_.Exists("s\\t"), c.t);
  }
};

TEST_F(RegistryDelete, DeletelKeyWide) {
  for (const DeleteCase& c : kDeleteCases) {
    SCOPED_TRACE(c.title);
    Prepare();
    const WideString subkey = c.subkey ? Widen(c.subkey) : WideString();
    const WideString value = c.value ? Widen(c.value) : WideString();
    EXPECT_EQ(KPREG_DeletelKeyW(Key(), c.subkey ? subkey.c_str() : nullptr, c.value ? value.c_str() : nullptr),
              c.result);
    ExpectLeft(c);
  }
}

TEST_F(RegistryDelete, DeletelKeyNarrow) {
  for (const DeleteCase& c : kDeleteCases) {
    SCOPED_TRACE(c.title);
    Prepare();
    EXPECT_EQ(KPREG_DeletelKeyA(Key(), c.subkey, c.value), c.result);
    ExpectLeft(c);
  }
  // An empty name is refused before anything is deleted, whichever of the two it is.
  Prepare();
  const DeleteCase untouched{"", nullptr, nullptr, 0, true, true, true, true};
  EXPECT_EQ(KPREG_DeletelKeyA(Key(), "", nullptr), 0);
  EXPECT_EQ(KPREG_DeletelKeyA(Key(), "s", ""), 0);
  EXPECT_EQ(KPREG_DeletelKeyA(Key(), "", "v"), 0);
  ExpectLeft(untouched);
}

TEST_F(RegistryDelete, WithoutNamesTheKeyItselfGoes) {
  Prepare();
  HKEY doomed = KPREG_OpenW(Key(), Widen("s").c_str(), KEY_ALL_ACCESS);
  ASSERT_NE(doomed, nullptr);
  EXPECT_EQ(KPREG_DeletelKeyW(doomed, nullptr, nullptr), 1);
  KPREG_CloseW(doomed);
  EXPECT_FALSE(test_key_.Exists("s"));
  EXPECT_TRUE(test_key_.Get("", "v").has_value());

  test_key_.Make("n\\m");
  HKEY narrow = KPREG_OpenA(Key(), "n", KEY_ALL_ACCESS);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(KPREG_DeletelKeyA(narrow, nullptr, nullptr), 1);
  KPREG_CloseA(narrow);
  EXPECT_FALSE(test_key_.Exists("n"));

  EXPECT_EQ(KPREG_DeletelKeyW(nullptr, nullptr, nullptr), 0);
}

// The handle's own rights do not decide the deletion of its key: one opened for reading
// and writing, without DELETE, will do.
TEST_F(RegistryDelete, TheKeyItselfGoesThroughAReadWriteHandle) {
  Prepare();
  for (const char* name : {"s", "n"}) {
    SCOPED_TRACE(name);
    test_key_.Make(std::string(name) + "\\m");
    HKEY handle = KPREG_OpenA(Key(), name, KEY_READ | KEY_WRITE);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(name[0] == 's' ? KPREG_DeletelKeyW(handle, nullptr, nullptr) : KPREG_DeletelKeyA(handle, nullptr, nullptr),
              1);
    KPREG_CloseW(handle);
    EXPECT_FALSE(test_key_.Exists(name));
  }
}

HKEY ZeroExtended(HKEY root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(root))));
}

// A root given as the key to delete, with no sub-key name or an empty one, in either
// 64-bit form, is refused before any registry call. HKEY_CURRENT_CONFIG is tried first,
// so that a fault shows there before the root that holds the test's own key is tried.
TEST_F(RegistryDelete, ARootIsNeverDeleted) {
  Prepare();
  DWORD config_keys = 0;
  ASSERT_EQ(RegQueryInfoKeyW(HKEY_CURRENT_CONFIG, nullptr, nullptr, nullptr, &config_keys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  for (HKEY root : {HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER}) {
    for (HKEY form : {root, ZeroExtended(root)}) {
      SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(form));
      ASSERT_EQ(KPREG_DeletelKeyW(form, nullptr, nullptr), 0);
      ASSERT_EQ(KPREG_DeletelKeyW(form, Widen("").c_str(), nullptr), 0);
      ASSERT_EQ(KPREG_DeletelKeyA(form, nullptr, nullptr), 0);
      DWORD keys = 0;
      ASSERT_EQ(RegQueryInfoKeyW(HKEY_CURRENT_CONFIG, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
                ERROR_SUCCESS);
      ASSERT_EQ(keys, config_keys);
      ASSERT_TRUE(test_key_.Exists("s\\t\\u"));  // the canary in HKEY_CURRENT_USER
      ASSERT_TRUE(test_key_.Get("", "v").has_value());
    }
  }
}

// Both forms of a root reach the same keys, and HKEY_LOCAL_MACHINE holds its SOFTWARE
// hive, below which keys can be made.
TEST_F(RegistryKeys, RootsInEitherFormAndTheSoftwareHive) {
  const WideString path = test_key_.Path() + Widen("\\zero");
  EXPECT_EQ(KPREG_SaveNumberW(ZeroExtended(HKEY_CURRENT_USER), path.c_str(), Widen("n").c_str(), 5), 1);
  DWORD number = 0;
  EXPECT_EQ(KPREG_LoadNumberW(HKEY_CURRENT_USER, path.c_str(), Widen("n").c_str(), &number), 1);
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(KPREG_DeletelKeyW(ZeroExtended(HKEY_CURRENT_USER), path.c_str(), nullptr), 1);
  EXPECT_FALSE(test_key_.Exists("zero"));

  // Named after the test's own key, and removed again.
  const WideString own = Widen("Software\\") + test_key_.Path().substr(test_key_.Path().rfind('\\') + 1);
  EXPECT_EQ(KPREG_SaveStringW(HKEY_LOCAL_MACHINE, own.c_str(), Widen("s").c_str(), Widen("x").c_str()), 1);
  WCHAR text[4] = {};
  EXPECT_EQ(KPREG_LoadStringW(ZeroExtended(HKEY_LOCAL_MACHINE), own.c_str(), Widen("s").c_str(), text, 4), 1);
  EXPECT_EQ(Show(text), "x");
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, own.c_str()), ERROR_SUCCESS);
}

}  // namespace

extern "C" int KpRegistryHeaderCheck(void);

TEST(RegistryHeader, UsableFromC) { EXPECT_EQ(KpRegistryHeaderCheck(), 1); }
