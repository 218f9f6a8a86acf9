// Removing every sub-key of a key, with everything below each, never through a link, while
// other parties may add or delete keys in the same tree.
#pragma once

#include <win32.h>

#include "key_links.h"

namespace KPWinRegistry {

// How many times one key of a walk is listed again after its first listing (once when
// nothing changes it); a key still not empty then fails the walk with
// ERROR_KEY_HAS_CHILDREN.
inline constexpr unsigned kMostListings = 64;

// The key and its own values stay. Every sub-key is opened as itself
// (REG_OPTION_OPEN_LINK); a link is deleted as the link, never entered. Each listing
// visits the sub-keys from the last index to the first, so that deleting one does not
// shift the indices still to come; a key is listed again until a listing comes back
// empty, since keys added meanwhile (anywhere in the order) are sub-keys too. A sub-key
// that another party deleted first (not found, deleted under the open handle, or past
// the end of a listing that shrank) counts as deleted. A key whose own deletion is
// refused because it gained a sub-key is listed again. The walk keeps its own stack: any
// depth fits. Any other failure ends it with the system's error; what was deleted before
// stays deleted. Every handle opened on the way is closed on every path. Yields 0 when
// the key's last listing came back empty; ERROR_KEY_DELETED when the key itself was
// deleted meanwhile.
DWORD DeleteAllSubKeys(HKEY key, const KeyDeleter& deleter);

// The same walk, and then the key itself, through its handle (an ordinary key, not a
// link). Yields 0 also when another party deleted the key meanwhile.
DWORD DeleteKeyWithTree(HKEY key, const KeyDeleter& deleter);

}  // namespace KPWinRegistry
