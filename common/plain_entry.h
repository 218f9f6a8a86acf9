// Whether a handle opened a folder's entry as itself: what the libraries write into or
// remove through such a handle is that entry, never what a link there leads to.
#pragma once

#include <string>

#include <win32.h>

#include "path_text.h"

enum class NameCase { Exact, Ignored };

// True when `file`, opened by the name `name` in `folder` (in the long form, with its
// backslash at the end) with FILE_FLAG_OPEN_REPARSE_POINT, is a plain file: no directory,
// no link opened as itself, and the entry of that name in that folder, as the handle's
// own name shows (a system that followed a link gives the target's). The folder's part
// compares without case; the name as `name_case` says.
bool IsPlainFileEntry(HANDLE file, const std::basic_string<WCHAR>& folder, TextView name, NameCase name_case);
