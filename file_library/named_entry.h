// The entry that a caller's path names, examined as an entry of its parent.
#pragma once

#include "entry_examination.h"

struct NamedEntry {
  WideText parent;  // the parent's final path
  WideText name;    // as the parent's listing gives it
  WideText path;    // the two joined
  Entry entry;
};

// Looks `long_path` up in its parent's listing and examines the entry found. False when
// nothing is found, or when the listing shows another name than the path's last part (or
// its short name): a system that reads a name more loosely than Windows, such as "keep."
// for "keep", shows its entry's real name here. The parent itself is followed wherever it
// leads; only what lies below it is the caller's.
bool ExamineNamedEntry(const WideText& long_path, NamedEntry& named);
