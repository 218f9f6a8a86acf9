// One listing of a directory through its own handle, read in full before anything acts
// on it.
#pragma once

#include <vector>

#include "nt_file_calls.h"

struct ListedEntry {
  WideText name;     // exactly as the listing gave it
  DWORD attributes;  // as the listing showed them
};

// The entries of the directory open as `directory` (with Access::List), from its start,
// without "." and "..". 0, or the system's error.
DWORD ListEntries(HANDLE directory, std::vector<ListedEntry>& entries);

// Whether the name counts for emptiness: names that begin with a full stop do not.
bool CountsForEmptiness(const WideText& name);
// Whether any entry of a listing counts.
bool HasCountingEntry(const std::vector<ListedEntry>& entries);

// A name that a path can carry as one component: not empty, not "." or "..", and without
// a separator, a wildcard, a colon or a control character, any of which would make the
// joined path name another entry.
bool IsComponentName(const WideText& name);

// Whether an entry is listed as a plain directory, not a link to one.
inline bool IsPlainDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
