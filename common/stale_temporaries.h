// Temporaries of the libraries' own that outlived the call that made them (a crash, a
// kill, a power cut), removed by a later call in the same folder.
#pragma once

#include <string>

#include <win32.h>

#include "path_text.h"

// How long a temporary of a process that still runs is taken to be in use: a process id
// is used again (under Wine by every fresh server's first process).
inline constexpr unsigned long long kStaleAfterSeconds = 5 * 60;

// Removes from `folder` (as FolderBeside gives it) each file named exactly as NameBeside
// names them with `tag` whose process no longer runs, or that nothing has made, written or
// changed for kStaleAfterSeconds. Each goes through a handle of its own that shares
// nothing and opened the name as itself: a link or a directory by such a name stays, and
// so does a file that another holds open. Nothing this meets fails the caller's call.
void RemoveStaleTemporaries(const std::basic_string<WCHAR>& folder, TextView tag);
