// Removing every sub-key of a key, with everything below each, never through a link.
#pragma once

#include <win32.h>

#include "key_links.h"

namespace KPWinRegistry {

// The key and its own values stay. Every sub-key is opened as itself
// (REG_OPTION_OPEN_LINK); a link is deleted as the link, never entered. Sub-keys are
// visited from the last index to the first, so that deleting one does not shift the
// indices still to come. The walk keeps its own stack: any depth fits. The first
// failure at any depth ends it with the system's error; what was deleted before stays
// deleted, and nothing below the key where it failed is touched further. Every handle
// opened on the way is closed on every path. Yields 0 when every sub-key went.
DWORD DeleteAllSubKeys(HKEY key, const KeyDeleter& deleter);

}  // namespace KPWinRegistry
