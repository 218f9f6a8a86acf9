// The walk that deletes a directory tree, depth first and without recursion.
//
// Why it can reach nothing outside the tree:
// - Every entry is opened relative to its directory's open handle, by the exact name that
//   directory's own listing gave, with no case folding and a link opened as itself: no
//   path is ever read again, so nothing renamed, swapped or spelled differently above an
//   entry can send an open elsewhere. A listed name that would not stay one component
//   stops the walk.
// - An entry is judged only by what its own handle reports: its full name must be its
//   directory's joined with its listed name (a system that follows a link reports the
//   target's), a link listed as one must show the reparse point on its own handle, and
//   every directory must lie on the named directory's volume. What fails the test
//   stops the walk with it and what lies behind untouched.
// - Removal goes through that same handle: a file or a link (as itself, never entered)
//   at once; a directory only after its own handle lists it empty, and then the system
//   itself refuses it if anything came in meanwhile (145). A directory that a system lets
//   fill while its removal is pending is found still there and walked again.
// - Not forced, any listing of the named directory that shows an entry that counts ends
//   the walk before that entry is touched.
// One handle is open per level of the tree, and each round of a directory is bounded.
#include "tree_deletion.h"

#include <utility>
#include <vector>

#include "directory_listing.h"
#include "failure_error.h"

namespace {

// Listings of one directory before it counts as filling faster than it empties.
constexpr int kRounds = 8;

struct Level {
  FileHandle handle;  // the directory, open for listing
  WideText full_name;
  WideText name;  // as its parent's listing gave it
  std::vector<WideText> directories;  // plain directories still to enter
  int rounds = 0;
};

class Walk {
 public:
  Walk(NamedEntry& named, bool force, WalkObserver* observer, ULONGLONG volume)
      : named_(named), force_(force), observer_(observer), volume_(volume) {}

  TreeOutcome Run(DWORD& error);

 private:
  HANDLE ParentOf(std::size_t level) const {
    return level == 0 ? named_.parent.get() : stack_[level - 1].handle.get();
  }
  // Lists the top level and clears what is not a directory; kLeftInPlace when not forced
  // and the named directory holds an entry that counts.
  DWORD Fill(Level& level, bool named_level);
  DWORD RemoveListed(const Level& level, const ListedEntry& listed);
  DWORD Enter(const WideText& name);
  // Removes the emptied top level; sets `again` when it is to be walked once more.
  DWORD RemoveLevel(bool& again);
  bool Cancelled(const WideText& name) { return observer_ && !observer_->GoOn(name); }

  static constexpr DWORD kLeftInPlace = 0xFFFFFFFF;

  NamedEntry& named_;
  const bool force_;
  WalkObserver* const observer_;
  const ULONGLONG volume_;
  std::vector<Level> stack_;
  std::vector<ListedEntry> listed_;
};

DWORD Walk::Fill(Level& level, bool named_level) {
  if (++level.rounds > kRounds) return ERROR_DIR_NOT_EMPTY;
  if (const DWORD error = ListEntries(level.handle.get(), listed_)) return error;
  if (named_level && !force_ && HasCountingEntry(listed_)) return kLeftInPlace;
  for (const ListedEntry& listed : listed_) {
    if (!IsComponentName(listed.name)) return ERROR_INVALID_NAME;
    if (IsPlainDirectory(listed.attributes)) {
      level.directories.push_back(listed.name);
      continue;
    }
    if (const DWORD error = RemoveListed(level, listed)) return error;
  }
  return ERROR_SUCCESS;
}

DWORD Walk::RemoveListed(const Level& level, const ListedEntry& listed) {
  if (Cancelled(listed.name)) return ERROR_CANCELLED;
  return RemoveEntry(level.handle.get(), level.full_name, listed.name, listed.attributes);
}

DWORD Walk::Enter(const WideText& name) {
  Level& parent = stack_.back();
  Level child;
  DWORD error = OpenRelative(parent.handle.get(), name, Access::List, Kind::Any, child.handle);
  if (IsGoneError(error)) return ERROR_SUCCESS;
  if (error) return error;
  if ((error = CheckIsEntry(parent.handle.get(), parent.full_name, name, child.handle.get(), child.full_name)))
    return error;
  DWORD attributes = 0;
  if ((error = AskAttributes(child.handle.get(), attributes))) return error;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Made a link since the listing, and opened as itself: it goes as a link.
    child.handle.Reset();
    if (Cancelled(name)) return ERROR_CANCELLED;
    return RemoveEntry(parent.handle.get(), parent.full_name, name, attributes);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
  Identity identity;
  if ((error = AskIdentity(child.handle.get(), identity))) return error;
  if (identity.volume != volume_) return ERROR_NOT_SAME_DEVICE;  // a mount: never entered
  child.name = name;
  stack_.push_back(std::move(child));
  return Fill(stack_.back(), false);
}

DWORD Walk::RemoveLevel(bool& again) {
  again = false;
  const std::size_t depth = stack_.size() - 1;
  Level& level = stack_.back();
  if (Cancelled(level.name)) return ERROR_CANCELLED;
  DWORD attributes = 0;
  if (const DWORD error = AskAttributes(level.handle.get(), attributes)) return error;
  {
    // Through its own handle: an empty name opens the directory itself once more.
    FileHandle removal;
    if (const DWORD error = OpenRelative(level.handle.get(), {}, Access::Remove, Kind::Directory, removal))
      return error;
    const DWORD error = RemoveThrough(removal.get(), attributes, true);
    if (error == ERROR_DIR_NOT_EMPTY) {
      again = true;  // something came in since the last listing
      return ERROR_SUCCESS;
    }
    if (error) return error;
  }
  if (!RemovalWaitsForClose()) return ERROR_SUCCESS;
  // The directory goes when its last handle closes, unless the system let entries in
  // meanwhile and keeps it: then it is walked again.
  const WideText name = level.name;
  level.handle.Reset();
  FileHandle still;
  const DWORD error = OpenRelative(ParentOf(depth), name, Access::List, Kind::Any, still);
  if (IsGoneError(error)) return ERROR_SUCCESS;
  if (error) return error;
  WideText reported;
  const DWORD check = CheckIsEntry(ParentOf(depth), depth ? stack_[depth - 1].full_name : named_.parent_name, name,
                                   still.get(), reported);
  // A system that looks names up without case where the exact one is missing opens a
  // case variant in its place: another entry, so this one is gone.
  if (check == kStoppedAtLink) return ERROR_SUCCESS;
  if (check) return check;
  level.handle = std::move(still);
  again = true;
  return ERROR_SUCCESS;
}

TreeOutcome Walk::Run(DWORD& error) {
  Level root;
  root.handle = std::move(named_.handle);
  root.full_name = named_.full_name;
  root.name = named_.name;
  stack_.push_back(std::move(root));
  error = Fill(stack_.back(), true);
  while (error == ERROR_SUCCESS) {
    Level& top = stack_.back();
    if (!top.directories.empty()) {
      const WideText name = std::move(top.directories.back());
      top.directories.pop_back();
      error = Enter(name);
      continue;
    }
    bool again = false;
    if ((error = RemoveLevel(again))) break;
    if (again) {
      error = Fill(stack_.back(), stack_.size() == 1);
      continue;
    }
    stack_.pop_back();
    if (stack_.empty()) return TreeOutcome::Deleted;
  }
  if (error == kLeftInPlace) {
    error = ERROR_SUCCESS;
    return TreeOutcome::LeftInPlace;
  }
  // Not forced, a named directory that filled meanwhile is left in place, as asked.
  if (!force_ && error == ERROR_DIR_NOT_EMPTY && stack_.size() == 1) {
    error = ERROR_SUCCESS;
    return TreeOutcome::LeftInPlace;
  }
  return TreeOutcome::Failed;
}

}  // namespace

DWORD RemoveEntry(HANDLE directory, const WideText& directory_name, const WideText& name, DWORD listed_attributes) {
  const bool link = listed_attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  FileHandle entry;
  DWORD error = OpenRelative(directory, name, Access::Remove, link ? Kind::Any : Kind::NonDirectory, entry);
  if (IsGoneError(error)) return ERROR_SUCCESS;  // someone else removed it
  if (error) return error;
  WideText reported;
  if ((error = CheckIsEntry(directory, directory_name, name, entry.get(), reported))) return error;
  DWORD attributes = listed_attributes;
  if (link) {
    // Only a handle that shows the link itself may remove it.
    if ((error = AskAttributes(entry.get(), attributes))) return error;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kStoppedAtLink;
  }
  return RemoveThrough(entry.get(), attributes, true);
}

TreeOutcome DeleteTree(NamedEntry& named, bool force, WalkObserver* observer, DWORD& error) {
  Identity identity;
  if ((error = AskIdentity(named.handle.get(), identity))) return TreeOutcome::Failed;
  Walk walk(named, force, observer, identity.volume);
  return walk.Run(error);
}
