// Names of the libraries' own for files beside a caller's file: a copy or a save is
// written under such a name first and only then given the caller's name. A name is
//   ~<tag>-<process id>-<16 lower-case hex digits>.tmp
// The process id tells a later call whether the process that made it still runs; the 64
// unpredictable bits keep apart what an id and a count could not: processes that share
// an id (under Wine every fresh server's first process has the same one), earlier runs,
// other threads.
#pragma once

#include <optional>
#include <string>

#include <win32.h>

#include "path_text.h"

// The folder that holds `path`, in the long form, with its backslash at the end: where a
// name beside the file goes, so that no limit of ordinary paths applies to that name. An
// ordinary path is first read as the system reads it (GetFullPathNameW: relative forms,
// '/', "." and ".."); a long-form path is cut as it is. 0, or the system's error.
DWORD FolderBeside(LPCWSTR path, std::basic_string<WCHAR>& folder);

// A fresh name of ours with `tag` in `folder` (as FolderBeside gives it).
std::basic_string<WCHAR> NameBeside(const std::basic_string<WCHAR>& folder, TextView tag);

// The process id in `name` when it is exactly a name that NameBeside makes with `tag`;
// nothing for any other name.
std::optional<DWORD> CreatorOf(TextView name, TextView tag);
