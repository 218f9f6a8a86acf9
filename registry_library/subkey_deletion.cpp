// The one walk that deletes keys. Why it cannot reach outside the tree it was given:
// - Every key is opened relative to its parent's handle, by the exact name the parent's
//   listing gave, with REG_OPTION_OPEN_LINK: a link named there opens as the link
//   itself, and no step ever follows one.
// - A link is deleted as the link (NtDeleteKey on its own handle), never listed; what it
//   leads to is not opened at all.
// - Every key is deleted by the handle it was examined through, never by name again: a
//   key renamed or replaced meanwhile is not the one that goes.
// - The deletion itself is the system's refusal of a key that still has sub-keys, in one
//   step: a key that gained one meanwhile stays, and the walk fails.
// - The walk keeps its own stack of open keys, one per level, so that no depth (Wine
//   sets no limit) can exhaust the thread's stack.
#include "subkey_deletion.h"

#include <vector>

#include "key_targets.h"

namespace KPWinRegistry {
namespace {

// One level of the walk: an open key and how many of its sub-keys are still to go.
struct Level {
  TargetKey key;
  DWORD remaining = 0;
};

// The number of the key's sub-keys, and a name buffer large enough for each of them.
bool CountSubKeys(HKEY key, DWORD& count, std::vector<WCHAR>& name) {
  DWORD longest = 0;  // in characters, without the terminator
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  if (name.size() < longest + 1) name.resize(longest + 1);
  return true;
}

}  // namespace

bool DeleteAllSubKeys(HKEY key, const KeyDeleter& deleter) {
  std::vector<WCHAR> name;
  std::vector<Level> levels(1);
  levels[0].key = TargetKey::Callers(key);
  if (!CountSubKeys(key, levels[0].remaining, name)) return false;
  while (true) {
    Level& level = levels.back();
    if (level.remaining == 0) {
      if (levels.size() == 1) return true;  // the caller's key itself stays
      if (!deleter.Delete(level.key.get())) return false;
      levels.pop_back();  // closes the deleted key's handle
      continue;
    }
    const DWORD index = --level.remaining;
    if (RegEnumKeyW(level.key.get(), index, name.data(), static_cast<DWORD>(name.size())) != ERROR_SUCCESS)
      return false;
    TargetKey child = OpenTarget(level.key.get(), name.data(), kWalkAccess, kWalkOptions);
    if (!child) return false;
    const std::optional<bool> link = IsLinkKey(child.get());
    if (!link) return false;
    if (*link) {
      if (!deleter.Delete(child.get())) return false;
      continue;
    }
    Level next;
    next.key = std::move(child);
    if (!CountSubKeys(next.key.get(), next.remaining, name)) return false;
    levels.push_back(std::move(next));  // `level` is not used after this
  }
}

}  // namespace KPWinRegistry
