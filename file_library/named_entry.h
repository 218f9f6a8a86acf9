// The entry that a caller's path names, examined as an entry of its parent.
#pragma once

#include "entry_examination.h"

struct NamedEntry {
  Place parent;
  WideText name;  // as the parent's listing gives it
  Entry entry;
  Place Itself() const { return {JoinPath(parent.path, name), entry.on_volume}; }
};

// Looks `long_path` up in its parent's listing and examines the entry found. Yields 0, or
// why not: the system's error when nothing is found or it cannot be examined,
// ERROR_INVALID_NAME for a path without a last part, and ERROR_FILE_NOT_FOUND when the
// listing shows another name than the path's last part (or its short name): a system
// that reads a name more loosely than Windows, such as "keep." for "keep", shows its
// entry's real name here. The parent is followed wherever it leads; only what lies below
// it is the caller's.
DWORD ExamineNamedEntry(const WideText& long_path, Rights rights, NamedEntry& named);
