// Symbolic link keys: a key created with REG_OPTION_CREATE_LINK whose REG_LINK value
// SymbolicLinkValue holds the full name of another key. Looking a path up follows every
// link on the way; only the last component may be opened as the link itself
// (REG_OPTION_OPEN_LINK).
#include <cstring>

#include "registry_internal.h"

namespace w32layer::detail {
namespace {

// How many links one look-up follows before it gives up; a cycle ends here. Windows
// documents no number; the error is the one it gives for a name it cannot resolve.
constexpr int kMostLinks = 64;

std::vector<std::u16string_view> Components(std::u16string_view name) {
  std::vector<std::u16string_view> parts;
  while (!name.empty()) {
    const auto cut = name.find(u'\\');
    parts.push_back(name.substr(0, cut));
    if (cut == std::u16string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  return parts;
}

bool StartsWith(const std::vector<std::u16string_view>& name, const std::vector<std::u16string_view>& prefix) {
  if (prefix.size() > name.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!SameName(name[i], prefix[i])) return false;
  return true;
}

// The root whose full name is the longest leading part of `name`, with the components
// left below it; the roots that stand for keys inside another root's tree
// (HKEY_CLASSES_ROOT below \REGISTRY\MACHINE) thus take their own part of the names.
std::optional<int> RootOfName(const std::vector<std::u16string_view>& name, std::size_t& used) {
  std::optional<int> best;
  used = 0;
  for (int root = 0; root < kRootCount; ++root) {
    const std::u16string_view system = RootSystemName(root).substr(1);  // without the leading backslash
    const auto parts = Components(system);
    if (StartsWith(name, parts) && (!best || parts.size() > used)) {
      best = root;
      used = parts.size();
    }
  }
  return best;
}

// The components of the link's target; false when the link names none.
bool TargetOf(KeyNode& link, std::u16string& target) {
  const RegistryValueCell* value = FindValue(link, kLinkValueName);
  if (!value || value->type != REG_LINK || value->data.empty() || value->data.size() % sizeof(char16_t))
    return false;
  target.resize(value->data.size() / sizeof(char16_t));
  std::memcpy(target.data(), value->data.data(), value->data.size());
  return target.front() == u'\\';
}

LONG Walk(KeyPtr from, KeyPathView components, bool follow_last, int& links, KeyPtr& out);

// The key a link leads to, links counted against the look-up's budget.
LONG Resolve(KeyPtr link, int& links, KeyPtr& out) {
  while (link->is_link) {
    if (++links > kMostLinks) return ERROR_CANT_RESOLVE_FILENAME;
    std::u16string target;
    if (!TargetOf(*link, target)) return ERROR_FILE_NOT_FOUND;
    const auto name = Components(std::u16string_view(target).substr(1));
    std::size_t used = 0;
    const auto root = RootOfName(name, used);
    if (!root) return ERROR_FILE_NOT_FOUND;
    // A link in the target's own path is followed by the same budget; the target itself
    // is looked at again by this loop.
    KeyPtr next;
    if (LONG error = Walk(RootNode(*root), {name.begin() + static_cast<std::ptrdiff_t>(used), name.end()}, false,
                          links, next))
      return error;
    link = next;
  }
  out = link;
  return ERROR_SUCCESS;
}

LONG Walk(KeyPtr from, KeyPathView components, bool follow_last, int& links, KeyPtr& out) {
  for (std::size_t i = 0; i < components.size(); ++i) {
    KeyPtr next = FindSubKey(*from, components[i]);
    if (!next) return ERROR_FILE_NOT_FOUND;
    const bool last = i + 1 == components.size();
    if (next->is_link && (!last || follow_last))
      if (LONG error = Resolve(next, links, next)) return error;
    from = next;
  }
  out = from;
  return ERROR_SUCCESS;
}

}  // namespace

LONG FollowLinks(KeyPtr& key) {
  int links = 0;
  return Resolve(key, links, key);
}

LONG LookUpPath(KeyPtr from, KeyPathView components, bool follow_last, KeyPtr& out) {
  int links = 0;
  return Walk(std::move(from), components, follow_last, links, out);
}

}  // namespace w32layer::detail
