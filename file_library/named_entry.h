// The entry that a caller's path names, opened as itself relative to its parent.
#pragma once

#include "entry_handles.h"

struct NamedEntry {
  FileHandle parent;     // opened by path: the parent is followed wherever it leads
  WideText parent_name;  // its full name, as its handle reports it
  WideText name;         // exactly as the parent holds the entry
  FileHandle handle;     // the entry itself
  WideText full_name;    // as its handle reports it
};

// Opens the entry that `long_path` (a long-form path) names, with `access`, as an entry of
// its parent: by the caller's spelling where the parent holds it so, else by the name the
// parent's listing gives it (another case, a short name). The handle must report exactly
// that entry (CheckIsEntry). 0, or why not: the system's error (2 when missing),
// ERROR_INVALID_NAME for a path without a last part or whose parent the system reports
// under another spelling than the caller's trailing full stops or spaces, kStoppedAtLink
// for a handle that shows another entry (a link the system followed).
DWORD OpenNamedEntry(const WideText& long_path, Access access, Kind kind, NamedEntry& named);

// The quicker way for one file: opens `long_path` straight by its path, and counts the
// handle only where the system reports names with their drive ("\??\M:\d\f") and this
// one is exactly the caller's path (its directories without case, its own name exactly):
// then it is the entry at that path and nothing a link led to. 0 with the handle, or
// kStoppedAtLink where OpenNamedEntry must decide (and tell why it cannot open it).
DWORD OpenByReportedPath(const WideText& long_path, Access access, FileHandle& handle);
