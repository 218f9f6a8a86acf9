// The one key a deletion names: refused before it is opened when no deletion may touch
// it, opened as itself (a link as the link), and judged once more by its full name.
#pragma once

#include <win32.h>

#include <optional>

#include "key_links.h"
#include "owned_handles.h"

namespace KPWinRegistry {

struct DeletionTarget {
  LPCWSTR name = nullptr;  // the sub-key name, or the key itself
  TargetKey key;
  std::optional<KeyDeleter> deleter;
};

// 0 with the target open for `access`; else ERROR_INVALID_HANDLE for a null key,
// kNeverEmptied for a key no deletion touches, ERROR_PROC_NOT_FOUND when no key can be
// deleted through its handle, or the system's error of the open.
DWORD OpenDeletionTarget(HKEY key, LPCWSTR subkey, REGSAM access, DeletionTarget& target);

}  // namespace KPWinRegistry
