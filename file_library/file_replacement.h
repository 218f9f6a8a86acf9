// Copying onto a file that may exist, so that a failure never costs the old one.
#pragma once

#include <win32.h>

// Copies `from` to a new file beside `to` and, once the copy is complete, puts it in the
// place of `to` in one step (any old file there is replaced by the rename). On failure
// the old `to` is as it was, the new file is gone, and the system's error is the last one.
// Both paths are in long form. The result is the copy's, or 0.
BOOL CopyThenReplace(LPCWSTR from, LPCWSTR to);
