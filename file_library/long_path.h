// The extended-length form of a path, which the system takes verbatim: "\\?\" in front,
// or "\\?\UNC" in place of the leading backslash of a network path. Its prefix and root
// are read by IsLongForm and ParseLongForm (path_text.h).
#pragma once

#include "path_text.h"
#include "text.h"

// Replaces `out` by the long form of `path`. A path already in long form is kept as it
// is. Yields 0 (with `out` empty) for a null path or a value below 0x10000, which is no
// text, else 1.
int ToLongPath(LPCWSTR path, CTextW& out);
