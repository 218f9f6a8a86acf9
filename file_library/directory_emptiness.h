// What a listing of a directory showed: the emptiness test's answer, and whether the
// listing could be trusted for a deletion.
#pragma once

#include <win32.h>

enum class Listing {
  Empty,        // begun, ended with ERROR_NO_MORE_FILES, only names that begin with '.'
  NotEmpty,     // an entry whose name begins with anything else
  CannotBegin,  // FindFirstFileW failed: missing, a file, not accessible, out of memory
  BrokeOff,     // FindNextFileW failed with another error than ERROR_NO_MORE_FILES
};

// Lists the long form of `path` followed by "\*". `path` is a text pointer, not null.
// For a listing that cannot begin or breaks off, `error` is the system's error.
Listing ListDirectory(LPCWSTR path, DWORD& error);
