// How the Win32 rules would read a path's components. An ordinary path is normalised by
// the system before use ("." and ".." collapse, trailing full stops and spaces go), a
// long-form path is taken as written; the file library refuses the names that would
// make its checks and its actions see two different objects.
#pragma once

#include "text.h"

// A name that ordinary Win32 path handling drops or changes: ".", "..", or one that ends
// in a full stop or a space.
bool IsAlteredName(const WCHAR* name, int32_t length);

// Whether an ordinary path (not in long form) holds such a name anywhere; both '\' and
// '/' separate names, as the Win32 rules have it.
bool HasAlteredName(LPCWSTR path);

// Whether a text holds '*' or '?'.
bool HasWildcard(LPCWSTR text);

// Whether `path` names one directory below the root of a drive or share, in a form whose
// meaning the system does not change: "X:\names" or "\\server\share\names", or their long
// forms "\\?\X:\names" and "\\?\UNC\server\share\names". 0 when it does; refused with
// ERROR_ACCESS_DENIED: roots; with ERROR_INVALID_NAME: relative and device forms,
// wildcards, empty names (one trailing separator aside), "." and "..", and, in an
// ordinary path, names that end in a full stop or a space.
DWORD DirectoryPathRefusal(const CTextW& path);
