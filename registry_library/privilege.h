// Privileges of the process token: reading whether one is enabled, and switching one.
#pragma once

#include <win32.h>

namespace KPWinRegistry {

// Reads the token's privileges and tells whether the one named by the identifier is held
// and enabled. Yields 0, or the error that kept the privileges from being read
// (ERROR_NOT_ENOUGH_MEMORY when no block could be had for them).
DWORD IsPrivilegeEnabled(HANDLE token, const LUID& privilege, bool& enabled);

// Enables or disables the privilege of that identifier. Yields 0, or the error of the
// adjustment; ERROR_NOT_ALL_ASSIGNED when the token does not hold the privilege. With a
// place for it, `previous` receives what the change altered, as it was before (no entry
// when the privilege was in that state already): what RestorePrivileges puts back.
DWORD AdjustPrivilege(HANDLE token, const LUID& privilege, bool enable, TOKEN_PRIVILEGES* previous = nullptr);

// Puts back the state that an adjustment reported as previous. Yields 0, or the error of
// the adjustment. A privilege the token no longer holds counts as put back: it cannot be
// enabled.
DWORD RestorePrivileges(HANDLE token, const TOKEN_PRIVILEGES& previous);

enum class PrivilegeChange {
  Changed = 0,
  AlreadySo = 1,  // the privilege was in the requested state already
  Failed = 2,     // the name was not found, the privileges not read, or the change refused
  NotHeld = 3,    // the token does not hold the privilege
};

// Switches the named privilege of the token on or off, unless it is so already.
PrivilegeChange SetPrivilege(HANDLE token, LPCWSTR name, bool enable);

}  // namespace KPWinRegistry
