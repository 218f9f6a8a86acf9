// Link keys on the layer: looked up through, opened as themselves with
// REG_OPTION_OPEN_LINK, deleted as themselves by NtDeleteKey, and followed by
// RegDeleteKeyW as on Windows; the depth limit of keys; and the tree deletion of the
// library where a link cannot go as a link.
#include <KPRegistry64.h>

#include "behaviour/registry_links.h"
#include "layer/registry_library_fixture.h"

namespace {

using registry_links::ExistsAsItself;
using registry_links::FullName;
using registry_links::MakeLink;
using w32layer::FaultInjection;
using w32layer::TraceRecorder;

constexpr LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022);
constexpr LONG kStatusCannotDelete = static_cast<LONG>(0xC0000121);

class RegistryLinks : public RegistryLibraryTest {
 protected:
  void SetUp() override {
    RegistryLibraryTest::SetUp();
    Write(u"target\\inner", u"v", REG_DWORD, {1, 0, 0, 0});
    target_ = FullName(HKEY_CURRENT_USER, u"Test\\target");
    ASSERT_FALSE(target_.empty());
    MakeLink(Key(), u"link", target_);
  }
  HKEY Open(const char16_t* path, DWORD options, REGSAM access = KEY_READ) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(Key(), path, options, access, &key), ERROR_SUCCESS) << Show(path);
    return key;
  }
  WideString target_;
};

TEST_F(RegistryLinks, ALinkLeadsToItsTargetUnlessOpenedAsItself) {
  const HKEY followed = Open(u"link", 0);
  EXPECT_EQ(FullName(followed), target_);
  RegCloseKey(followed);
  const HKEY itself = Open(u"link", REG_OPTION_OPEN_LINK);
  EXPECT_EQ(FullName(itself), FullName(HKEY_CURRENT_USER, u"Test") + u"\\link");
  DWORD subkeys = 9, type = 0;
  RegQueryInfoKeyW(itself, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(RegQueryValueExW(itself, u"SymbolicLinkValue", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_LINK));
  RegCloseKey(itself);
  // A link on the way is always followed, also to create below it.
  RegCloseKey(Open(u"link\\inner", REG_OPTION_OPEN_LINK));
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(Key(), u"link\\made", 0, nullptr, 0, KEY_READ, nullptr, &made, nullptr), 0);
  RegCloseKey(made);
  EXPECT_TRUE(Exists(u"target\\made"));
  // A link is made only where nothing is.
  for (const char16_t* taken : {u"link", u"target"}) {
    SCOPED_TRACE(Show(taken));
    EXPECT_EQ(RegCreateKeyExW(Key(), taken, 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_ALREADY_EXISTS);
  }
}

TEST_F(RegistryLinks, LinksThatLeadNowhereOrInACircle) {
  MakeLink(Key(), u"dangling", FullName(HKEY_CURRENT_USER, u"Test") + u"\\missing");
  MakeLink(Key(), u"unnamed", u"");
  const WideString test = FullName(HKEY_CURRENT_USER, u"Test");
  MakeLink(Key(), u"a", test + u"\\b");
  MakeLink(Key(), u"b", test + u"\\a");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(Key(), u"dangling", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(Key(), u"unnamed", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(Key(), u"a", 0, KEY_READ, &key), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(RegOpenKeyExW(Key(), u"a\\x", 0, KEY_READ, &key), ERROR_CANT_RESOLVE_FILENAME);
  for (const char16_t* link : {u"dangling", u"unnamed", u"a"}) RegCloseKey(Open(link, REG_OPTION_OPEN_LINK));
}

// What each deletion call removes: RegDeleteKeyW follows a link named last, as Windows
// opens the key it deletes without REG_OPTION_OPEN_LINK; NtDeleteKey removes the key of
// its handle, a link opened as itself and nothing else.
TEST_F(RegistryLinks, EachDeletionCallRemovesWhatItsNameOrHandleReaches) {
  ASSERT_EQ(RegDeleteKeyW(Key(), u"link"), ERROR_ACCESS_DENIED);  // the target has a sub-key
  ASSERT_EQ(RegDeleteKeyW(Key(), u"link\\inner"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(Key(), u"link"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(u"target"));
  EXPECT_TRUE(ExistsAsItself(Key(), u"link"));

  Write(u"target\\inner", u"v", REG_DWORD, {1, 0, 0, 0});
  const HKEY reading = Open(u"link", REG_OPTION_OPEN_LINK, KEY_READ);
  EXPECT_EQ(NtDeleteKey(reading), kStatusAccessDenied);
  RegCloseKey(reading);
  const HKEY target = Open(u"target", 0, DELETE);
  EXPECT_EQ(NtDeleteKey(target), kStatusCannotDelete);
  RegCloseKey(target);
  const HKEY link = Open(u"link", REG_OPTION_OPEN_LINK, DELETE | KEY_READ);
  EXPECT_EQ(NtDeleteKey(link), 0);
  DWORD subkeys = 0;
  EXPECT_EQ(RegQueryInfoKeyW(link, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(link);
  EXPECT_FALSE(ExistsAsItself(Key(), u"link"));
  EXPECT_TRUE(Read(u"target\\inner", u"v"));
  // Roots and hives stay.
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, DELETE, &software), 0);
  EXPECT_EQ(NtDeleteKey(software), kStatusCannotDelete);
  RegCloseKey(software);
  EXPECT_EQ(NtDeleteKey(HKEY_CURRENT_USER), static_cast<LONG>(0xC0000008));
}

// Windows documents a tree as at most 512 levels deep; a refused creation leaves nothing.
TEST_F(RegistryLinks, KeysAreAtMost512LevelsDeep) {
  std::u16string path = u"d";  // Test is the first level, d the second
  for (int level = 3; level <= 512; ++level) path += u"\\d";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(Key(), path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), ERROR_SUCCESS);
  HKEY deeper = nullptr;
  EXPECT_EQ(RegCreateKeyExW(key, u"deeper", 0, nullptr, 0, KEY_READ, nullptr, &deeper, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(Key(), u"e\\e", 0, nullptr, 0, KEY_READ, nullptr, &deeper, nullptr), ERROR_SUCCESS);
  RegCloseKey(deeper);
  RegCloseKey(key);
  EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"d", nullptr), 1);
  EXPECT_EQ(SubKeys(), (std::vector<std::u16string>{u"e", u"link", u"target"}));
}

// A link that cannot go as a link stops the walk: what lies behind it is never opened,
// and the keys not yet visited stay.
TEST_F(RegistryLinks, ALinkThatCannotGoAsALinkEndsTheDeletion) {
  Make(u"tree\\a");
  MakeLink(Key(), u"tree\\l", target_);
  Make(u"tree\\z");
  {
    // z goes first, then the link, whose deletion fails.
    FaultInjection fault("NtDeleteKey", 2, 0xC0000022);
    TraceRecorder trace;
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"tree", nullptr), 0); });
    EXPECT_EQ(ArgumentsOf(trace, "RegOpenKeyExW", 1), (std::vector<std::string>{"\"tree\"", "\"tree\"", "\"z\"", "\"l\""}));
    // Only tree and z are listed: the link is never looked into.
    EXPECT_EQ(trace.Count("RegQueryInfoKeyW"), 2u);
    EXPECT_EQ(trace.Count("RegEnumKeyW"), 2u);
  }
  EXPECT_EQ(SubKeys(u"tree"), (std::vector<std::u16string>{u"a", u"l"}));
  {
    // Nor can it be opened for DELETE.
    w32layer::ScopedKeyRefusal refusal(HKEY_CURRENT_USER, u"Test\\tree\\l", DELETE);
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_DeleteSubKeysW(Key()), 0); });
    EXPECT_TRUE(ExistsAsItself(Key(), u"tree\\l"));
  }
  {
    // Without NtDeleteKey no link can go: nothing is even opened.
    FaultInjection fault("GetProcAddress", 1, ERROR_PROC_NOT_FOUND);
    TraceRecorder trace;
    EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"tree", nullptr), 0);
    EXPECT_EQ(trace.Count("RegOpenKeyExW"), 0u);
  }
  EXPECT_TRUE(Exists(u"tree\\a"));
  EXPECT_TRUE(Read(u"target\\inner", u"v"));
  EXPECT_EQ(KPREG_DeletelKeyW(Key(), u"tree", nullptr), 1);
  EXPECT_TRUE(Read(u"target\\inner", u"v"));
}

}  // namespace
