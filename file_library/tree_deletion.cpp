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

namespace {

struct Level {
  Place place;
  WideText name;                      // as its parent's listing gave it
  std::vector<WideText> directories;  // plain directories still to enter
};

// Removes the non-directories of one listing and keeps its directories for later.
bool ClearFiles(const Place& place, const std::vector<ListedEntry>& entries, Level& level) {
  for (const ListedEntry& listed : entries) {
    if (!IsComponentName(listed.name)) return false;
    const bool plain_directory = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                 !(listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (plain_directory) {
      level.directories.push_back(listed.name);
      continue;
    }
    Entry entry = ExamineEntry(place, listed.name, listed.attributes, Rights::Remove, false);
    if (entry.kind != EntryKind::File && entry.kind != EntryKind::Link) return false;
    if (!RemoveExamined(entry, true)) return false;
  }
  return true;
}

}  // namespace

TreeOutcome DeleteContents(const Place& root, bool only_dot_entries) {
  std::vector<ListedEntry> entries;
  if (!ListEntries(root.path, entries)) return TreeOutcome::Failed;
  if (only_dot_entries && HasCountingEntry(entries)) return TreeOutcome::NotEmpty;

  std::vector<Level> stack(1);
  stack.back().place = root;
  if (!ClearFiles(root, entries, stack.back())) return TreeOutcome::Failed;
  while (true) {
    Level& top = stack.back();
    if (top.directories.empty()) {
      if (stack.size() == 1) return TreeOutcome::Emptied;
      const WideText name = std::move(top.name);
      stack.pop_back();
      // Emptied: it goes as an entry of its parent, examined once more.
      Entry entry = ExamineEntry(stack.back().place, name, FILE_ATTRIBUTE_DIRECTORY, Rights::Remove);
      if (entry.kind != EntryKind::Directory || !RemoveExamined(entry, true)) return TreeOutcome::Failed;
      continue;
    }
    const WideText name = std::move(top.directories.back());
    top.directories.pop_back();
    // Looked at only: a handle with delete rights would bar its listing.
    Entry entry = ExamineEntry(top.place, name, FILE_ATTRIBUTE_DIRECTORY, Rights::Look);
    if (entry.kind != EntryKind::Directory) return TreeOutcome::Failed;
    Level child;
    child.place = {JoinPath(top.place.path, name), std::move(entry.on_volume)};
    child.name = name;
    entry.handle.Reset();  // one handle at a time, whatever the depth
    if (!ListEntries(child.place.path, entries) || !ClearFiles(child.place, entries, child))
      return TreeOutcome::Failed;
    stack.push_back(std::move(child));
  }
}
