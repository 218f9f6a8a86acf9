// The keys that no deletion of the library removes or empties: roots, hive roots, the
// keys a root stands for and everything above them, however a call names them.
#pragma once

#include <win32.h>

namespace KPWinRegistry {

// The empty sub-key name is the system's name for the key itself; a null one is refused.
inline constexpr WCHAR kItself[] = {0};

// Keys the system never deletes, named as the deletion would name them: a predefined
// root itself, and the hives mounted directly below HKEY_LOCAL_MACHINE and HKEY_USERS.
// The names alone tell them: no system call is made for them.
bool IsNeverDeleted(HKEY key, LPCWSTR victim);

// Whether the key a handle refers to may lose its sub-keys or itself, judged by its
// full system name: however the caller's key and name reached it, not a root, a hive
// root or a key a root stands for, and not a key whose name cannot be read.
bool MayEmpty(HKEY key);

// What MayEmpty refuses with: a key no deletion empties, or one that cannot be judged.
inline constexpr DWORD kNeverEmptied = ERROR_ACCESS_DENIED;

// Whether the key that the caller's name leads to, links followed, may go: for a named
// link, the key it leads to. Yields 0, kNeverEmptied, or the system's error for a link
// that leads nowhere, which cannot be judged.
DWORD MayEmptyWhatItLeadsTo(HKEY key, LPCWSTR victim);

}  // namespace KPWinRegistry
