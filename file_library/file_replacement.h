// Copying onto a file that may exist, so that the file keeps what the system's own copy
// over it keeps, and a failure never costs it.
#pragma once

#include <win32.h>

// Copies `from` over `to` as CopyFileW(from, to, FALSE) would: the data and attributes
// are the source's, the security (owner, group, DACL) stays the target's; a hidden,
// system or read-only target is refused (5). Both paths are in long form. On failure the
// old `to` is as it was, nothing of ours is left beside it, and the system's error is the
// last one. The result is the copy's, or 0.
BOOL CopyThenReplace(LPCWSTR from, LPCWSTR to);
