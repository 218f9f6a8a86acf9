// Tree deletions through the exported functions on trees that hold link keys: a link is
// removed as the link, whatever it leads to, and the keys it leads to keep everything
// (canaries below each). Also a chain as deep as the system allows, and the keys that no
// deletion may empty, whatever their spelling and whichever link reaches them.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "behaviour/registry_links.h"
#include "behaviour/registry_test_key.h"
#include "fixtures/wide.h"

namespace {

using registry_links::ExistsAsItself;
using registry_links::FullName;
using registry_links::MakeLink;

// A key of the test's own directly below HKEY_CLASSES_ROOT, with a value, removed at the
// end: the canary of a link that leads to the key HKEY_CLASSES_ROOT stands for.
class ClassesCanary {
 public:
  ClassesCanary() {
    std::random_device random;
    name_ = Widen("KPRegistryTest-" + std::to_string(random()));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, Widen("v").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }
  ~ClassesCanary() { registry_links::RemoveTree(HKEY_CLASSES_ROOT, name_); }
  ClassesCanary(const ClassesCanary&) = delete;
  ClassesCanary& operator=(const ClassesCanary&) = delete;

  bool Alive() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool has_value = RegQueryValueExW(key, Widen("v").c_str(), nullptr, nullptr, nullptr, nullptr) == 0;
    RegCloseKey(key);
    return has_value;
  }

 private:
  WideString name_;
};

// The full name of the key HKEY_CLASSES_ROOT stands for, read from the machine's root
// (its predefined value is no handle ntdll knows). On the layer, a name that leads into
// HKEY_CLASSES_ROOT, which is a tree of its own there.
WideString ClassesRootName() {
  HKEY classes = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen("Software\\Classes").c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                      &classes, nullptr) != ERROR_SUCCESS)
    return {};
  const WideString name = FullName(classes);
  RegCloseKey(classes);
  return name;
}

// Where a link of the table leads.
enum class Leads { Canary, Tree, ClassesRoot };

struct Link {
  const char* path;  // below the test key
  Leads to;
};

struct EntryPoint {
  const char* name;
  bool of_subkeys;  // empties the key it is given and keeps it
  unsigned char (*call)(HKEY test_key, const char* victim);
};

const EntryPoint kEntryPoints[] = {
    {"KPREG_DeletelKeyW", false,
     [](HKEY key, const char* victim) { return KPREG_DeletelKeyW(key, Widen(victim).c_str(), nullptr); }},
    {"KPREG_DeletelKeyA", false, [](HKEY key, const char* victim) { return KPREG_DeletelKeyA(key, victim, nullptr); }},
    {"KPREG_DeleteSubKeysW", true,
     [](HKEY key, const char* victim) {
       const HKEY opened = KPREG_OpenA(key, victim, KEY_READ | KEY_WRITE);
       const unsigned char result = KPREG_DeleteSubKeysW(opened);
       KPREG_CloseW(opened);
       return result;
     }},
    {"KPREG_DeleteSubKeysA", true,
     [](HKEY key, const char* victim) {
       const HKEY opened = KPREG_OpenW(key, Widen(victim).c_str(), KEY_READ | KEY_WRITE);
       const unsigned char result = KPREG_DeleteSubKeysA(opened);
       KPREG_CloseA(opened);
       return result;
     }},
};

TEST(RegistryTreeDeletion, LinksGoAsLinksAndWhatTheyLeadToStays) {
  const struct {
    const char* title;
    std::vector<Link> links;
    const char* victim;  // the key given to the deletion, below the test key
    bool named_link;     // the victim is itself a link: only the deletions of a named key apply
  } cases[] = {
      {"a link inside the tree", {{"tree\\a\\to-canary", Leads::Canary}}, "tree", false},
      {"the named key is a link", {{"named", Leads::Canary}}, "named", true},
      {"a cycle", {{"tree\\loop", Leads::Tree}, {"tree\\a\\back", Leads::Tree}}, "tree", false},
      {"a link to the key of HKEY_CLASSES_ROOT", {{"tree\\a\\classes", Leads::ClassesRoot}}, "tree", false},
  };
  const ClassesCanary classes;
  ASSERT_TRUE(classes.Alive());
  const WideString classes_root = ClassesRootName();
  ASSERT_FALSE(classes_root.empty());
  for (const auto& c : cases) {
    for (const EntryPoint& entry : kEntryPoints) {
      if (c.named_link && entry.of_subkeys) continue;
      SCOPED_TRACE(std::string(c.title) + ", " + entry.name);
      RegistryTestKey key;
      key.SetNumber("canary", "v", 1);
      key.SetNumber("canary\\inner", "v", 2);
      key.SetNumber("tree\\a\\b", "v", 3);
      key.SetNumber("tree\\c", "v", 4);
      const WideString canary = FullName(HKEY_CURRENT_USER, key.Path() + Widen("\\canary"));
      const WideString tree = FullName(HKEY_CURRENT_USER, key.Path() + Widen("\\tree"));
      ASSERT_FALSE(canary.empty());
      for (const Link& link : c.links) {
        const WideString target = link.to == Leads::Canary ? canary : link.to == Leads::Tree ? tree : classes_root;
        MakeLink(key.Key(), Widen(link.path), target);
      }
      EXPECT_EQ(entry.call(key.Key(), c.victim), 1);
      if (entry.of_subkeys) {
        EXPECT_TRUE(key.Exists(c.victim));
        EXPECT_EQ(key.SubKeyCount(c.victim), 0u);
      } else {
        EXPECT_FALSE(ExistsAsItself(key.Key(), Widen(c.victim)));
      }
      EXPECT_TRUE(key.Get("canary", "v"));
      EXPECT_TRUE(key.Get("canary\\inner", "v"));
      EXPECT_TRUE(classes.Alive());
    }
  }
}

// The walk keeps its own stack: a chain as deep as the system lets it be built goes
// whole. Windows stops at 512 levels and so does the layer; Wine has no limit, and the
// chain there is 10,000 levels deep.
TEST(RegistryTreeDeletion, AChainAsDeepAsTheSystemAllowsGoesWhole) {
  constexpr int kMostLevels = 10000;
  RegistryTestKey key;
  key.Make("chain");
  HKEY at = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key.Key(), Widen("chain").c_str(), 0, KEY_ALL_ACCESS, &at), ERROR_SUCCESS);
  // Made many levels a call where the system allows it, then one at a time.
  const WideString many = Widen("d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d");
  int levels = 0;
  LONG refusal = ERROR_SUCCESS;
  int step = 16;
  while (levels < kMostLevels) {
    HKEY next = nullptr;
    const WideString path = step == 16 && levels + 16 <= kMostLevels ? many : Widen("d");
    refusal = RegCreateKeyExW(at, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &next, nullptr);
    if (refusal != ERROR_SUCCESS) {
      if (path.size() == 1) break;
      step = 1;
      continue;
    }
    RegCloseKey(at);
    at = next;
    levels += static_cast<int>((path.size() + 1) / 2);
  }
  RegCloseKey(at);
  // The test key is two levels below HKEY_CURRENT_USER, the chain's top a third.
  if (levels < kMostLevels) {
    EXPECT_EQ(levels, 512 - 3) << "the system refused level " << levels << " with " << refusal;
  }
  RecordProperty("levels", levels);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KPREG_DeletelKeyW(key.Key(), Widen("chain").c_str(), nullptr), 1);
  RecordProperty("milliseconds", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - start)
                                                      .count()));
  EXPECT_FALSE(key.Exists("chain"));
}

// Keys that no deletion may empty, in other spellings and reached through links: both
// deletions refuse them before anything goes. The 32-bit classes view has two names; on
// Wine one of them is a link to the other, which the layer is given here as well. (The
// view is made through HKEY_CLASSES_ROOT: on the layer, a tree of its own, the names
// below \REGISTRY\MACHINE\SOFTWARE\Classes lead there.)
TEST(RegistryTreeDeletion, TheClassesViewsAreNeverEmptied) {
  HKEY view = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Widen("Wow6432Node").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &view, nullptr),
            ERROR_SUCCESS);
  const WideString view_name = FullName(view);
  RegCloseKey(view);
  // Its name below the machine's root: on Wine the same key, on the layer one beside it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen("Software\\Classes\\Wow6432Node").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &view, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(view);
  HKEY wow = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen("Software\\Wow6432Node").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &wow, nullptr),
            ERROR_SUCCESS);
  if (!ExistsAsItself(wow, Widen("Classes"))) MakeLink(wow, Widen("Classes"), view_name);
  RegCloseKey(wow);

  RegistryTestKey key;  // links of the caller's own to the protected keys
  MakeLink(key.Key(), Widen("to-view"), view_name);
  MakeLink(key.Key(), Widen("to-classes"), ClassesRootName());
  std::random_device random;
  const WideString canary = Widen("Wow6432Node\\KPRegistryTest-" + std::to_string(random()));
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, canary.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(made);

  const struct {
    HKEY root;
    const char* path;
  } named[] = {
      {HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\Classes"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432NODE\\CLASSES\\"},
      {HKEY_LOCAL_MACHINE, "software\\classes\\wow6432node"},
      {HKEY_LOCAL_MACHINE, "Software\\Wow6432Node"},
      {HKEY_LOCAL_MACHINE, "Software\\Classes"},
      {HKEY_CURRENT_USER, "Software"},
  };
  for (const auto& n : named) {
    SCOPED_TRACE(n.path);
    EXPECT_EQ(KPREG_DeletelKeyA(n.root, n.path, nullptr), 0);
    const HKEY opened = KPREG_OpenA(n.root, n.path, KEY_READ | KEY_WRITE);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(KPREG_DeleteSubKeysW(opened), 0);
    EXPECT_EQ(KPREG_DeletelKeyW(opened, nullptr, nullptr), 0);
    KPREG_CloseW(opened);
  }
  // Through the caller's own links: a handle opened through one names what it leads to.
  for (const char* link : {"to-view", "to-classes"}) {
    SCOPED_TRACE(link);
    const HKEY opened = KPREG_OpenA(key.Key(), link, KEY_READ | KEY_WRITE);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(KPREG_DeleteSubKeysA(opened), 0);
    EXPECT_EQ(KPREG_DeletelKeyA(opened, nullptr, nullptr), 0);
    KPREG_CloseA(opened);
  }
  HKEY check = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, canary.c_str(), 0, KEY_READ, &check), ERROR_SUCCESS);
  if (check) RegCloseKey(check);
  registry_links::RemoveTree(HKEY_CLASSES_ROOT, canary);
}

}  // namespace
