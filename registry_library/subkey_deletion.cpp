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
DWORD CountSubKeys(HKEY key, DWORD& count, std::vector<WCHAR>& name) {
  DWORD longest = 0;  // in characters, without the terminator
  const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  if (name.size() < longest + 1) name.resize(longest + 1);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD DeleteAllSubKeys(HKEY key, const KeyDeleter& deleter) {
  std::vector<WCHAR> name;
  std::vector<Level> levels(1);
  levels[0].key = TargetKey::Callers(key);
  if (const DWORD error = CountSubKeys(key, levels[0].remaining, name)) return error;
  while (true) {
    Level& level = levels.back();
    if (level.remaining == 0) {
      if (levels.size() == 1) return ERROR_SUCCESS;  // the caller's key itself stays
      if (const DWORD error = deleter.Delete(level.key.get())) return error;
      levels.pop_back();  // closes the deleted key's handle
      continue;
    }
    const DWORD index = --level.remaining;
    if (const LONG status = RegEnumKeyW(level.key.get(), index, name.data(), static_cast<DWORD>(name.size())))
      return static_cast<DWORD>(status);
    LONG status = ERROR_SUCCESS;
    TargetKey child = OpenTarget(level.key.get(), name.data(), kWalkAccess, kWalkOptions, status);
    if (!child) return static_cast<DWORD>(status);
    bool link = false;
    if (const DWORD error = LinkState(child.get(), link)) return error;
    if (link) {
      if (const DWORD error = deleter.Delete(child.get())) return error;
      continue;
    }
    Level next;
    next.key = std::move(child);
    if (const DWORD error = CountSubKeys(next.key.get(), next.remaining, name)) return error;
    levels.push_back(std::move(next));  // `level` is not used after this
  }
}

}  // namespace KPWinRegistry
