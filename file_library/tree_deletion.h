// Deleting what a directory holds, by the library's own walk.
#pragma once

#include "entry_examination.h"

enum class TreeOutcome {
  Emptied,   // everything below the directory is gone
  NotEmpty,  // only_dot_entries: an entry counts, nothing was touched
  Failed,    // stopped at an entry it could not list, examine or remove
};

// Deletes everything below `root`, a directory examined as a plain one. With
// `only_dot_entries` it first makes sure that every entry's name begins with a full stop,
// and touches nothing otherwise. The directory itself stays. When it fails, `error` says
// why: the system's error, kStoppedAtLink, or ERROR_INVALID_NAME for a listed name that
// would not stay one path component.
TreeOutcome DeleteContents(const Place& root, bool only_dot_entries, DWORD& error);
