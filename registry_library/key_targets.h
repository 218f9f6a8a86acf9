// Choosing the key an operation works on: the caller's key itself, or a sub-key of it
// named in the same call.
#pragma once

#include <win32.h>

#include "owned_handles.h"

namespace KPWinRegistry {

// What a value deletion opens the value's key with (the tree deletions: key_links.h).
constexpr REGSAM kDeleteAccess = KEY_READ | KEY_WRITE;

// Without a sub-key name the caller's key (empty for a null key); with one, that sub-key
// opened for the access with the options, or empty when it cannot be opened. The reason
// of an empty result is in `status`: the system's error, or ERROR_INVALID_HANDLE for a
// null key without a sub-key name.
TargetKey OpenTarget(HKEY key, LPCWSTR subkey, REGSAM access, DWORD options, LONG& status);
// The same, but a missing sub-key is created (and stays, whatever follows).
TargetKey CreateTarget(HKEY key, LPCWSTR subkey, REGSAM access, LONG& status);

}  // namespace KPWinRegistry
