// Deleting a 1,000-key tree: every sub-key of a key, and a key with its tree, against
// RegDeleteTreeW and against deleting every key by name, leaves first.
#include <KPRegistry64.h>

#include <memory>
#include <string>
#include <vector>

#include "cases.h"

namespace bench {
namespace {

constexpr REGSAM kAll = KEY_ALL_ACCESS;

HKEY Create(HKEY parent, const WideString& name) {
  HKEY key = nullptr;
  Check(RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kAll, nullptr, &key, nullptr) ==
            ERROR_SUCCESS,
        "RegCreateKeyExW " + Show(name));
  return key;
}

// The tree's shape: a levels of b levels of c keys, a + a*b + a*b*c keys in all.
struct Shape {
  int a, b, c;
};

// Every key of the tree by its name relative to the tree's parent, leaves first, the
// tree's own key last.
std::vector<WideString> NamesLeavesFirst(const WideString& tree, Shape shape) {
  std::vector<WideString> names;
  for (int i = 0; i < shape.a; ++i) {
    const WideString a = tree + Widen("\\branch" + std::to_string(i));
    for (int j = 0; j < shape.b; ++j) {
      const WideString b = a + Widen("\\twig" + std::to_string(j));
      for (int k = 0; k < shape.c; ++k) names.push_back(b + Widen("\\leaf" + std::to_string(k)));
      names.push_back(b);
    }
    names.push_back(a);
  }
  names.push_back(tree);
  return names;
}

void Build(HKEY parent, const std::vector<WideString>& names) {
  for (const WideString& name : names) RegCloseKey(Create(parent, name));  // leaves make their parents
}

struct TreeState {
  HKEY parent = nullptr;
  HKEY tree = nullptr;  // open from the setup to the teardown of one call
  std::vector<WideString> from_parent;  // names relative to the parent, leaves first
  std::vector<WideString> from_tree;    // relative to the tree, without the tree itself
  ~TreeState() { RegCloseKey(parent); }
};

}  // namespace

Cases RegistryTreeCases(const Context& context) {
  const Shape shape = context.options.smoke ? Shape{2, 2, 3} : Shape{10, 9, 10};
  const int keys = shape.a + shape.a * shape.b + shape.a * shape.b * shape.c;
  auto s = std::make_shared<TreeState>();
  s->parent = Create(context.scratch.Key(), Widen("trees"));
  s->from_parent = NamesLeavesFirst(Widen("tree"), shape);
  const std::size_t prefix = std::string("tree\\").size();
  for (std::size_t i = 0; i + 1 < s->from_parent.size(); ++i) s->from_tree.push_back(s->from_parent[i].substr(prefix));

  // Sub-key deletion: the tree's key is opened for each call and stays, empty.
  const auto build_open = [s] {
    Build(s->parent, s->from_parent);
    s->tree = Create(s->parent, Widen("tree"));
  };
  const auto close_empty = [s] {
    DWORD subkeys = 1;
    RegQueryInfoKeyW(s->tree, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(s->tree);
    Check(subkeys == 0, "sub-keys left");
    Check(RegDeleteKeyW(s->parent, KPW("tree")) == ERROR_SUCCESS, "the tree's key");
  };
  // Key deletion: the tree's key goes too.
  const auto build = [s] { Build(s->parent, s->from_parent); };
  const auto gone = [s] {
    HKEY key = nullptr;
    Check(RegOpenKeyExW(s->parent, KPW("tree"), 0, KEY_READ, &key) == ERROR_FILE_NOT_FOUND, "the tree is still there");
  };
  const auto by_name = [](HKEY from, const std::vector<WideString>& names) {
    for (const WideString& name : names) Check(RegDeleteKeyW(from, name.c_str()) == ERROR_SUCCESS, "RegDeleteKeyW");
  };
  const std::string size = std::to_string(keys) + "-key tree";

  Cases cases;
  Comparison c;
  c.family = "registry trees";
  c.repeatable = false;
  c.library.setup = c.bare.setup = build_open;
  c.library.teardown = c.bare.teardown = close_empty;
  c.library.run = [s] { Check(KPREG_DeleteSubKeysW(s->tree) == 1, "KPREG_DeleteSubKeysW"); };

  c.name = "KPREG_DeleteSubKeysW, " + size + " vs RegDeleteTreeW(key, NULL)";
  c.bare.run = [s] { Check(RegDeleteTreeW(s->tree, nullptr) == ERROR_SUCCESS, "RegDeleteTreeW"); };
  c.goal = 1.5;
  cases.push_back(c);

  c.name = "KPREG_DeleteSubKeysW, " + size + " vs RegDeleteKeyW of every key by name";
  c.bare.run = [s, by_name] { by_name(s->tree, s->from_tree); };
  c.goal = 0;
  cases.push_back(c);

  c.library.setup = c.bare.setup = build;
  c.library.teardown = c.bare.teardown = gone;
  c.library.run = [s] { Check(KPREG_DeletelKeyW(s->parent, KPW("tree"), nullptr) == 1, "KPREG_DeletelKeyW"); };

  c.name = "KPREG_DeletelKeyW, " + size + " vs RegDeleteTreeW(parent, name)";
  c.bare.run = [s] { Check(RegDeleteTreeW(s->parent, KPW("tree")) == ERROR_SUCCESS, "RegDeleteTreeW"); };
  c.goal = 1.5;
  cases.push_back(c);

  c.name = "KPREG_DeletelKeyW, " + size + " vs RegDeleteKeyW of every key by name";
  c.bare.run = [s, by_name] { by_name(s->parent, s->from_parent); };
  c.goal = 0;
  cases.push_back(c);
  return cases;
}

}  // namespace bench
