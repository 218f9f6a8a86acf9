// The layer's RegDeleteTreeW: a sub-key with its whole tree, or everything inside a key.
#include <gtest/gtest.h>

#include <vector>

#include <w32layer/control.h>
#include <w32layer/win32.h>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace {

using w32layer::ReadRegistryValue;
using w32layer::RegistryKeyExists;
using w32layer::RegistrySubKeyNames;

const std::vector<BYTE> kOne = {1, 0, 0, 0};

class RegistryDeleteTreeTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    MakeTree();
  }
  // App\Tree\A\A1, App\Tree\B, values at each level, and a neighbour that must stay.
  static void MakeTree() {
    w32layer::ResetRegistry();
    for (const char16_t* path : {u"App\\Tree\\A\\A1", u"App\\Tree\\B"}) w32layer::CreateRegistryKey(HKEY_CURRENT_USER, path);
    for (const char16_t* path : {u"App", u"App\\Tree", u"App\\Tree\\A\\A1"})
      w32layer::WriteRegistryValue(HKEY_CURRENT_USER, path, u"v", REG_DWORD, kOne);
    w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"App\\TreeNeighbour");
  }
  static HKEY Open(const WCHAR* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS);
    return key;
  }
};

TEST_F(RegistryDeleteTreeTest, ASubKeyGoesWithItsWholeTreeAndNothingElse) {
  HKEY stale = Open(u"App\\Tree\\A\\A1");
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"app\\tree"), ERROR_SUCCESS);
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"App"), std::vector<std::u16string>{u"TreeNeighbour"});
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, u"App", u"v")) << "the parent's values stay";
  DWORD count = 0;
  EXPECT_EQ(RegQueryInfoKeyW(stale, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(stale);
}

// A null name, and the empty one as Wine takes it: the key itself stays, emptied.
TEST_F(RegistryDeleteTreeTest, WithoutASubKeyTheKeyStaysEmpty) {
  for (const WCHAR* name : {static_cast<const WCHAR*>(nullptr), u""}) {
    SCOPED_TRACE(name ? "empty name" : "NULL");
    MakeTree();
    HKEY tree = Open(u"App\\Tree");
    ASSERT_EQ(RegDeleteTreeW(tree, name), ERROR_SUCCESS);
    RegCloseKey(tree);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"App\\Tree"));
    EXPECT_TRUE(RegistrySubKeyNames(HKEY_CURRENT_USER, u"App\\Tree").empty());
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, u"App\\Tree", u"v"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"App\\TreeNeighbour"));
  }
}

TEST_F(RegistryDeleteTreeTest, RefusalsAndMissingKeys) {
  HKEY read_only = Open(u"App\\Tree", KEY_READ);
  const struct {
    HKEY key;
    const WCHAR* sub_key;
    LONG error;
  } cases[] = {
      {HKEY_CURRENT_USER, u"App\\Missing", ERROR_FILE_NOT_FOUND},
      {read_only, nullptr, ERROR_ACCESS_DENIED},  // the handle lacks DELETE
      {nullptr, u"App", ERROR_INVALID_HANDLE},
      {HKEY_CURRENT_USER, u"\\App", ERROR_BAD_PATHNAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub_key ? Show(c.sub_key) : "NULL");
    EXPECT_EQ(RegDeleteTreeW(c.key, c.sub_key), c.error);
  }
  RegCloseKey(read_only);
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"App\\Tree"), (std::vector<std::u16string>{u"A", u"B"}));

  // A key that refuses deletion stops the walk; what went before it stays gone.
  {
    w32layer::ScopedKeyRefusal refusal(HKEY_CURRENT_USER, u"App\\Tree\\A\\A1", DELETE);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"App\\Tree"), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"App\\Tree"), std::vector<std::u16string>{u"A"});
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"App\\Tree\\A\\A1"));
}

TEST_F(RegistryDeleteTreeTest, IsTracedAndTakesInjectedFaults) {
  w32layer::TraceRecorder trace;
  {
    w32layer::FaultInjection fault("RegDeleteTreeW", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"App"), ERROR_ACCESS_DENIED);
  }
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"App\\Tree\\A\\A1"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"App"), ERROR_SUCCESS);
  EXPECT_EQ(trace.CallsOf("RegDeleteTreeW"),
            (std::vector<std::string>{R"(RegDeleteTreeW(HKEY_CURRENT_USER, "App"))",
                                      R"(RegDeleteTreeW(HKEY_CURRENT_USER, "App"))"}));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, u"App"));
}

}  // namespace
