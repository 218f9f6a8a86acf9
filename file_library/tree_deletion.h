// Deleting a directory with everything in it, by the library's own walk.
#pragma once

#include "named_entry.h"

// Told of each entry before it goes; answers false to end the walk there (a user's
// Cancel).
class WalkObserver {
 public:
  virtual bool GoOn(const WideText& name) = 0;

 protected:
  ~WalkObserver() = default;
};

// Removes the entry `name` of the open directory `directory` (whose full name is
// `directory_name`) that its listing showed with `listed_attributes`: a file, or a link
// as itself, only where its own handle shows the link (else kStoppedAtLink). Read-only
// entries go too. 0 also when it is gone already, or the system's error.
DWORD RemoveEntry(HANDLE directory, const WideText& directory_name, const WideText& name, DWORD listed_attributes);

enum class TreeOutcome {
  Deleted,      // the directory and everything in it are gone
  LeftInPlace,  // not forced: an entry counts, and every entry that counts is in place
  Failed,       // stopped; `error` says why
};

// Deletes the plain directory that `named` has open (with Access::List), with all it
// holds. Unforced, an entry of the directory whose name does not begin with a full stop
// keeps it and everything that counts in place. When it fails, `error` says why: the
// system's error, kStoppedAtLink, ERROR_NOT_SAME_DEVICE for a directory on another volume,
// ERROR_INVALID_NAME for a listed name that would not stay one component,
// ERROR_DIR_NOT_EMPTY for a directory that kept filling, ERROR_CANCELLED from the
// observer.
TreeOutcome DeleteTree(NamedEntry& named, bool force, WalkObserver* observer, DWORD& error);
