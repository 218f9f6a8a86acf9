// The one walk that deletes keys. Why it cannot reach outside the tree it was given:
// - Every key is opened relative to its parent's handle, by the exact name the parent's
//   listing gave, with REG_OPTION_OPEN_LINK: a link named there opens as the link
//   itself, and no step ever follows one.
// - A link is deleted as the link (NtDeleteKey on its own handle), never listed; what it
//   leads to is not opened at all.
// - Every key is deleted by the handle it was examined through, never by name again: a
//   key renamed or replaced meanwhile is not the one that goes.
// - The deletion itself is the system's refusal of a key that still has sub-keys, in one
//   step: a key that gained one meanwhile stays, and is listed again.
// - The walk keeps its own stack of open keys, one per level, so that no depth (Wine
//   sets no limit) can exhaust the thread's stack.
// Why it ends while others change the tree: each key is listed at most kMostListings + 1
// times, and each listing visits at most as many indices as it counted.
#include "subkey_deletion.h"

#include <algorithm>
#include <vector>

#include "key_targets.h"

namespace KPWinRegistry {
namespace {

// The most characters of a sub-key name the buffer grows to, beyond any the registry
// allows (255 on Windows).
constexpr std::size_t kLongestName = 16383;

// One level of the walk: an open key, the indices of its last listing still to visit,
// and its listings so far.
struct Level {
  TargetKey key;
  DWORD remaining = 0;
  unsigned listings = 0;
  bool emptied = false;  // its last listing came back empty, and nothing refused it since
};

// Room in the buffer for a name of that many characters and its terminator.
void MakeRoom(std::vector<WCHAR>& name, std::size_t longest) {
  const std::size_t wanted = std::min(longest, kLongestName) + 1;
  if (name.size() < wanted) name.resize(wanted);
}

// Lists the level's key again: the number of its sub-keys, and room for the longest name.
DWORD List(Level& level, std::vector<WCHAR>& name) {
  DWORD count = 0;
  DWORD longest = 0;  // in characters, without the terminator
  const LONG status = RegQueryInfoKeyW(level.key.get(), nullptr, nullptr, nullptr, &count, &longest, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  MakeRoom(name, longest);
  level.remaining = count;
  level.emptied = count == 0;
  ++level.listings;
  return ERROR_SUCCESS;
}

// The name at the index, read again with more room while the system asks for it: a longer
// name may have come since the listing.
LONG NameAt(HKEY key, DWORD index, std::vector<WCHAR>& name) {
  while (true) {
    const LONG status = RegEnumKeyW(key, index, name.data(), static_cast<DWORD>(name.size()));
    if (status != ERROR_MORE_DATA || name.size() > kLongestName) return status;
    DWORD longest = 0;
    const LONG query = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    if (query != ERROR_SUCCESS) return query;
    MakeRoom(name, std::max<std::size_t>(longest, 2 * name.size()));
  }
}

// Visits the sub-key at the level's next index: a link goes at once, an ordinary key is
// opened and listed as the next level. A sub-key that went meanwhile is passed over.
// ERROR_KEY_DELETED is left only for the level's own key.
DWORD Visit(Level& level, std::vector<WCHAR>& name, const KeyDeleter& deleter, Level& next) {
  const DWORD index = --level.remaining;
  LONG status = NameAt(level.key.get(), index, name);
  if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;  // the listing shrank meanwhile
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  TargetKey child = OpenTarget(level.key.get(), name.data(), kWalkAccess, kWalkOptions, status);
  if (!child) return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(status);
  bool link = false;
  DWORD error = LinkState(child.get(), link);
  if (error == ERROR_SUCCESS) {
    if (link) {
      error = deleter.Delete(child.get());
    } else {
      next.key = std::move(child);
      error = List(next, name);
      if (error != ERROR_SUCCESS) next = Level{};
    }
  }
  return error == ERROR_KEY_DELETED ? ERROR_SUCCESS : error;
}

DWORD Walk(HKEY top, bool delete_top, const KeyDeleter& deleter) {
  std::vector<WCHAR> name;
  std::vector<Level> levels(1);
  levels[0].key = TargetKey::Callers(top);
  DWORD error = List(levels[0], name);
  while (true) {
    if (error == ERROR_SUCCESS) {
      Level& level = levels.back();
      if (level.remaining > 0) {
        Level next;
        error = Visit(level, name, deleter, next);
        if (error == ERROR_SUCCESS && next.key) levels.push_back(std::move(next));  // `level` is not used after this
        continue;
      }
      if (!level.emptied) {  // visited since its listing, or refused: listed again
        error = level.listings > kMostListings ? ERROR_KEY_HAS_CHILDREN : List(level, name);
        continue;
      }
      if (levels.size() == 1 && !delete_top) return ERROR_SUCCESS;  // the caller's key itself stays
      error = deleter.Delete(level.key.get());
      if (error == kDeletionRefused) {  // a sub-key came after the listing
        level.emptied = false;
        error = ERROR_SUCCESS;
        continue;
      }
      if (error != ERROR_SUCCESS && error != ERROR_KEY_DELETED) return error;
    } else if (error != ERROR_KEY_DELETED) {
      return error;
    } else if (levels.size() == 1 && !delete_top) {
      return ERROR_KEY_DELETED;  // the caller's key went: it was to stay
    }
    // The level's key is gone, deleted by the walk or by another party.
    if (levels.size() == 1) return ERROR_SUCCESS;
    levels.pop_back();  // closes its handle
    error = ERROR_SUCCESS;
  }
}

}  // namespace

DWORD DeleteAllSubKeys(HKEY key, const KeyDeleter& deleter) { return Walk(key, false, deleter); }

DWORD DeleteKeyWithTree(HKEY key, const KeyDeleter& deleter) { return Walk(key, true, deleter); }

}  // namespace KPWinRegistry
