// How the Win32 rules would read a path's components. An ordinary path is normalised by
// the system before use ("." and ".." collapse, trailing full stops and spaces go), a
// long-form path is taken as written; the file library refuses the names that would
// make its checks and its actions see two different objects.
#pragma once

#include "path_text.h"
#include "text.h"

// Whether an ordinary path (not in long form) holds a name that the Win32 rules alter
// (IsAlteredName) anywhere; both '\' and '/' separate names, as those rules have it.
bool HasAlteredName(LPCWSTR path);

// Where the levels of `path` (`length` units) begin that a creation tests and makes one
// by one: behind the root of a drive ("X:\", "\\?\X:\"), and at the share of a network
// path (behind "\\server\", "\\?\UNC\server\"), the share being the first level; -1 when
// no level can begin (an empty path, a server alone). A start at or past the end leaves a
// root alone. An ordinary path is not checked: "C" gives 1, "dir" 3.
int32_t LevelsStart(LPCWSTR path, int32_t length);

// Whether a text holds '*' or '?'.
bool HasWildcard(LPCWSTR text);

// Whether `path` names one directory below the root of a drive or share, in a form whose
// meaning the system does not change: "X:\names" or "\\server\share\names", or their long
// forms "\\?\X:\names" and "\\?\UNC\server\share\names". 0 when it does; refused with
// ERROR_ACCESS_DENIED: roots; with ERROR_INVALID_NAME: relative and device forms,
// wildcards, empty names (one trailing separator aside), "." and "..", and, in an
// ordinary path, names that end in a full stop or a space.
DWORD DirectoryPathRefusal(const CTextW& path);
