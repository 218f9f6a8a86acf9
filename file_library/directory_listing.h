// One listing of a directory, read in full before anything acts on it.
#pragma once

#include <vector>

#include "entry_examination.h"

struct ListedEntry {
  WideText name;     // exactly as the listing gave it
  DWORD attributes;  // as the listing showed them
};

// The entries of the directory `directory` (a long-form path), without "." and "..".
// Yields 0, or the system's error when the listing cannot begin or breaks off with
// another error than the end.
DWORD ListEntries(const WideText& directory, std::vector<ListedEntry>& entries);

// Whether the name counts for emptiness: names that begin with a full stop do not.
bool CountsForEmptiness(const WideText& name);
// Whether any entry of a listing counts.
bool HasCountingEntry(const std::vector<ListedEntry>& entries);

// A name that a path can carry as one component: not empty, not "." or "..", and without
// a separator, a wildcard, a colon or a control character, any of which would make the
// joined path name another entry.
bool IsComponentName(const WideText& name);
