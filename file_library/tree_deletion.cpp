// The walk that deletes a directory's contents, depth first and without recursion.
//
// Why it can reach nothing outside the tree:
// - Paths are the long form of the examined root joined with the exact names that each
//   listing gave: the system neither shortens, re-reads nor limits them, and a name that
//   would not stay one component (a separator, a wildcard) stops the walk.
// - Every entry is opened as itself and examined on that handle before anything happens
//   to it. A link or other reparse point is removed as itself and never entered; an entry
//   whose handle reports another name than its directory's and its own (the system
//   followed a link) stops the walk untouched.
// - Removal goes through the examined handle: a file or link at once, a directory only
//   after its own listing was emptied, and the system refuses it if anything is left.
// - Each directory is listed once, in full, before anything in it is removed; the first
//   entry that cannot be listed, examined or removed ends the walk, and everything above
//   it stays.
#include "tree_deletion.h"

#include <utility>

#include "directory_listing.h"
#include "failure_error.h"

namespace {

struct Level {
  Place place;
  WideText name;                      // as its parent's listing gave it
  std::vector<WideText> directories;  // plain directories still to enter
};

// Why an examined entry is not of the kind the walk expected: the examination's reason,
// or, for an entry that changed its kind since the listing, a failure without a code.
DWORD NotAsListed(const Entry& entry) { return AsFailure(entry.error); }

// Removes the non-directories of one listing and keeps its directories for later.
DWORD ClearFiles(const Place& place, const std::vector<ListedEntry>& entries, Level& level) {
  for (const ListedEntry& listed : entries) {
    if (!IsComponentName(listed.name)) return ERROR_INVALID_NAME;
    const bool plain_directory = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                 !(listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (plain_directory) {
      level.directories.push_back(listed.name);
      continue;
    }
    Entry entry = ExamineEntry(place, listed.name, listed.attributes, Rights::Remove, false);
    if (entry.kind != EntryKind::File && entry.kind != EntryKind::Link) return NotAsListed(entry);
    if (const DWORD error = RemoveExamined(entry, true)) return error;
  }
  return ERROR_SUCCESS;
}

// The walk itself; 0, or why it stopped.
DWORD DeleteBelow(const Place& root, const std::vector<ListedEntry>& entries) {
  std::vector<Level> stack(1);
  stack.back().place = root;
  if (const DWORD error = ClearFiles(root, entries, stack.back())) return error;
  std::vector<ListedEntry> listed;
  while (true) {
    Level& top = stack.back();
    if (top.directories.empty()) {
      if (stack.size() == 1) return ERROR_SUCCESS;
      const WideText name = std::move(top.name);
      stack.pop_back();
      // Emptied: it goes as an entry of its parent, examined once more.
      Entry entry = ExamineEntry(stack.back().place, name, FILE_ATTRIBUTE_DIRECTORY, Rights::Remove);
      if (entry.kind != EntryKind::Directory) return NotAsListed(entry);
      if (const DWORD error = RemoveExamined(entry, true)) return error;
      continue;
    }
    const WideText name = std::move(top.directories.back());
    top.directories.pop_back();
    // Looked at only: a handle with delete rights would bar its listing.
    Entry entry = ExamineEntry(top.place, name, FILE_ATTRIBUTE_DIRECTORY, Rights::Look);
    if (entry.kind != EntryKind::Directory) return NotAsListed(entry);
    Level child;
    child.place = {JoinPath(top.place.path, name), std::move(entry.on_volume)};
    child.name = name;
    entry.handle.Reset();  // one handle at a time, whatever the depth
    if (const DWORD error = ListEntries(child.place.path, listed)) return error;
    if (const DWORD error = ClearFiles(child.place, listed, child)) return error;
    stack.push_back(std::move(child));
  }
}

}  // namespace

TreeOutcome DeleteContents(const Place& root, bool only_dot_entries, DWORD& error) {
  std::vector<ListedEntry> entries;
  error = ListEntries(root.path, entries);
  if (error != ERROR_SUCCESS) return TreeOutcome::Failed;
  if (only_dot_entries && HasCountingEntry(entries)) return TreeOutcome::NotEmpty;
  error = DeleteBelow(root, entries);
  return error == ERROR_SUCCESS ? TreeOutcome::Emptied : TreeOutcome::Failed;
}
