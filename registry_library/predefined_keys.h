// Recognising the system's predefined root keys (HKEY_CURRENT_USER, ...), which no
// deletion of the library may remove.
#pragma once

#include <win32.h>

namespace KPWinRegistry {

// True for every predefined key, given in either 64-bit form: sign-extended, as the
// system's headers define them, or zero-extended ((HKEY)(ULONG_PTR)0x80000001), as some
// 64-bit hosts pass them and the system accepts. The library's one test of this.
bool IsPredefinedKey(HKEY key);

// True when the key is the predefined key `root`, in either form.
bool IsPredefinedKey(HKEY key, HKEY root);

}  // namespace KPWinRegistry
