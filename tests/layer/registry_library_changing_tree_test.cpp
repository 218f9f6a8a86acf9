// The registry library's tree deletions while another party changes the tree between two
// of their calls: a key added anywhere in the order, a longer name, a sub-key deleted at
// each step of its visit, a key that gains a sub-key just before its own deletion, and
// one that keeps gaining them past the bound.
#include <KPRegistry64.h>

#include <functional>
#include <memory>
#include <string>

#include "layer/registry_library_fixture.h"
#include "subkey_deletion.h"

namespace {

using w32layer::CallHook;
using w32layer::TraceRecorder;

std::u16string Numbered(unsigned n) {
  std::u16string out;
  for (char digit : std::to_string(n)) out += static_cast<char16_t>(digit);
  return out;
}

class RegistryLibraryChangingTree : public RegistryLibraryTest {
 protected:
  // a, b (with b1 and b2) and c. The walk visits c, b with b2 and b1, then a: see
  // RegistryLibraryKeys.DeleteSubKeysWalksEachLevelFromTheLastIndex.
  void MakeTree() {
    for (const char16_t* leaf : {u"a", u"b\\b1", u"b\\b2", u"c"}) Make(leaf);
  }
  // Another party's changes, through the system's calls.
  static void Add(const std::u16string& relative) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, PathOf(relative).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
  }
  static void Remove(const std::u16string& relative) {
    RegDeleteTreeW(HKEY_CURRENT_USER, PathOf(relative).c_str());
  }
};

TEST_F(RegistryLibraryChangingTree, SubKeysThatCameOrWentMeanwhileAreNoFailure) {
  const std::u16string longer = u"a" + std::u16string(200, u'x');  // between a and b
  const struct {
    const char* title;
    const char* function;  // the change comes just before this call
    unsigned nth;
    std::function<void()> change;
  } cases[] = {
      // Indices shift up: the falling index would pass over b.
      {"a key that sorts first", "RegEnumKeyW", 2, [] { Add(u"0"); }},
      {"a longer name where the walk reads next", "RegEnumKeyW", 2, [&] { Add(longer); }},
      {"a sub-key before it is opened", "RegOpenKeyExW", 1, [] { Remove(u"c"); }},
      {"a sub-key before it is asked whether it is a link", "RegQueryValueExW", 1, [] { Remove(u"c"); }},
      {"a sub-key before it is listed", "RegQueryInfoKeyW", 2, [] { Remove(u"c"); }},
      {"a sub-key under the walk's handle, before its deletion", "NtDeleteKey", 1, [] { Remove(u"c"); }},
      {"the keys at and below the next index", "RegEnumKeyW", 2, [] { Remove(u"a"), Remove(u"b"); }},
      {"a sub-key for a key emptied by the walk", "NtDeleteKey", 4, [] { Add(u"b\\late"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    w32layer::ResetRegistry();
    Make(u"");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Test", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    MakeTree();
    CallHook hook(c.function, c.nth, c.change);
    ExpectNothingLeft([&] {
      SetLastError(0x2BAD);
      EXPECT_EQ(KPREG_DeleteSubKeysW(key), 1) << "last error " << GetLastError();
    });
    EXPECT_TRUE(SubKeys().empty());
    RegCloseKey(key);
  }
}

// A name longer than the listing's longest is read again at the same index with the room
// the key's longest name needs.
TEST_F(RegistryLibraryChangingTree, ALongerNameIsReadAgainWithMoreRoom) {
  MakeTree();
  const std::u16string longer = u"a" + std::u16string(200, u'x');
  CallHook hook("RegEnumKeyW", 2, [&] { Add(longer); });
  TraceRecorder trace;
  EXPECT_EQ(KPREG_DeleteSubKeysW(Key()), 1);
  EXPECT_TRUE(SubKeys().empty());
  const std::vector<std::string> indices = ArgumentsOf(trace, "RegEnumKeyW", 1);
  const std::vector<std::string> room = ArgumentsOf(trace, "RegEnumKeyW", 3);
  ASSERT_GE(indices.size(), 3u);
  EXPECT_EQ(indices[1], "1");
  EXPECT_EQ(indices[2], "1");
  EXPECT_EQ(room[1], "2");  // the top's names and c's: one character
  EXPECT_EQ(room[2], "202");
}

// The named key of a tree deletion: a sub-key that comes after its last listing is
// deleted in another round, and the key goes; another party's deletion of the key, once it
// was opened, counts as done. The caller's key of a deletion of sub-keys is to stay: its
// deletion by another party is the call's failure.
TEST_F(RegistryLibraryChangingTree, TheNamedKeyItself) {
  const struct {
    const char* title;
    const char* function;
    unsigned nth;
    std::function<void()> change;
    bool of_subkeys;
    DWORD error;  // 0: the call answers 1
  } cases[] = {
      {"gains a sub-key before its deletion", "NtDeleteKey", 2, [] { Add(u"s\\late"); }, false, 0},
      {"gains a sub-key below the one being emptied", "NtDeleteKey", 1, [] { Add(u"s\\t\\late"); }, false, 0},
      {"deleted by another party", "RegQueryInfoKeyW", 1, [] { Remove(u"s"); }, false, 0},
      {"deleted under its handle before its deletion", "NtDeleteKey", 2, [] { Remove(u"s"); }, false, 0},
      {"the caller's key of a deletion of sub-keys, deleted", "RegQueryInfoKeyW", 2, [] { Remove(u"s"); }, true,
       ERROR_KEY_DELETED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    w32layer::ResetRegistry();
    Make(u"s\\t");
    HKEY s = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Test\\s", 0, KEY_ALL_ACCESS, &s), ERROR_SUCCESS);
    CallHook hook(c.function, c.nth, c.change);
    ExpectNothingLeft([&] {
      SetLastError(0x2BAD);
      const unsigned char result = c.of_subkeys ? KPREG_DeleteSubKeysW(s) : KPREG_DeletelKeyW(s, nullptr, nullptr);
      EXPECT_EQ(result, c.error ? 0 : 1);
      EXPECT_EQ(GetLastError(), c.error ? c.error : 0x2BADu);
    });
    EXPECT_FALSE(Exists(u"s"));
    RegCloseKey(s);
  }
}

// A key that gains a sub-key before every deletion the walk makes is never empty at its
// listing: after its last permitted listing, the call fails with ERROR_KEY_HAS_CHILDREN,
// for the named key of a tree deletion and for a sub-key of either deletion alike.
TEST_F(RegistryLibraryChangingTree, AKeyThatKeepsGainingSubKeysEndsTheCallWith1020) {
  const struct {
    const char* title;
    std::function<unsigned char()> call;
  } cases[] = {
      {"the named key", [&] { return KPREG_DeletelKeyW(Key(), u"s", nullptr); }},
      {"a sub-key of the tree", [&] { return KPREG_DeletelKeyA(Key(), nullptr, nullptr); }},
      {"a sub-key of the key emptied", [&] { return KPREG_DeleteSubKeysW(Key()); }},
  };
  constexpr unsigned kHooks = 3 * KPWinRegistry::kMostListings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Make(u"s");
    std::vector<std::unique_ptr<CallHook>> hooks;
    for (unsigned n = 1; n <= kHooks; ++n)
      hooks.push_back(std::make_unique<CallHook>("NtDeleteKey", n, [n] { Add(u"s\\k" + Numbered(n)); }));
    TraceRecorder trace;
    ExpectNothingLeft([&] {
      SetLastError(0x2BAD);
      EXPECT_EQ(c.call(), 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_KEY_HAS_CHILDREN));
    });
    EXPECT_TRUE(Exists(u"s"));
    EXPECT_LT(trace.Count("NtDeleteKey"), kHooks);
    hooks.clear();
    Remove(u"s");
  }
}

}  // namespace
