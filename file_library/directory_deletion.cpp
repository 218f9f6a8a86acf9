// Deleting a directory with its contents: by the library's own walk, or through the
// shell when the caller names an owner window for its dialogs.
#include <KPFileop64.h>

#include <vector>

#include "directory_listing.h"
#include "entry_guard.h"
#include "long_path.h"
#include "named_entry.h"
#include "path_components.h"
#include "text_argument.h"
#include "tree_deletion.h"
#include "tree_survey.h"

namespace {

// The named directory: a plain directory or a link, examined as an entry of its parent.
bool ExamineNamed(const CTextW& target, NamedEntry& named) {
  CTextW long_form;
  ToLongPath(target.Text(), long_form);
  WideText text(long_form.Text());
  if (text.back() == KPW('\\')) text.pop_back();
  if (!ExamineNamedEntry(text, Rights::Look, named)) return false;
  const bool directory = (named.entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return directory && (named.entry.kind == EntryKind::Directory || named.entry.kind == EntryKind::Link);
}

// The path as an ordinary one, without a trailing separator: what the shell is handed.
WideText OrdinaryForm(const CTextW& target) {
  WideText text(target.Text());
  if (IsLongForm(text.c_str())) {
    text.erase(0, 4);
    if (text.size() > 4 && (text[0] | 0x20) == KPW('u') && (text[1] | 0x20) == KPW('n') && (text[2] | 0x20) == KPW('c') &&
        text[3] == KPW('\\'))
      text.replace(0, 3, KPW("\\"));  // "UNC\server\share" becomes "\\server\share"
  }
  if (text.back() == KPW('\\') || text.back() == KPW('/')) text.pop_back();
  return text;
}

// The shell keeps its dialogs, but only for a tree in which it can meet nothing that it
// would mistake for another path; it is never given any other tree.
int DeleteThroughShell(const CTextW& target, NamedEntry& named, int force, HWND owner, LPCWSTR progress_title) {
  if (named.entry.kind != EntryKind::Directory) return 0;
  if (!force) {
    std::vector<ListedEntry> entries;
    if (!ListEntries(named.Itself().path, entries)) return 0;  // what could not be seen is not deleted
    if (HasCountingEntry(entries)) return 1;           // left in place, as asked
  }
  const WideText ordinary = OrdinaryForm(target);
  if (!ShellCanDelete(named.Itself(), named.name, ordinary.size())) return 0;

  // The list of names to delete: the path, its terminator and one more zero.
  std::vector<WCHAR> from(ordinary.begin(), ordinary.end());
  from.insert(from.end(), {0, 0});
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = owner;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.data();
  if (progress_title) {
    operation.fFlags = FOF_SIMPLEPROGRESS;
    operation.lpszProgressTitle = progress_title;
  }
  // A shell that gives up silently, or reads the name as a device, deleted nothing.
  const bool done = SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
  return done && IsGone(named.Itself().path) ? 1 : 0;
}

}  // namespace

extern "C" int KP_DeleteDirectoryW(LPCWSTR path, int force, HWND owner, LPCWSTR progress_title) {
  if (!path || IsNumberArgument(progress_title)) return 0;
  return GuardedEntry([&] {
    // A string-resource number is resolved before anything looks at the path. Never a
    // root, a pattern, or a name that the Win32 rules would change.
    const CTextW target(path);
    NamedEntry named;
    if (!IsOneDirectoryBelowARoot(target) || !ExamineNamed(target, named)) return 0;
    if (owner) return DeleteThroughShell(target, named, force, owner, progress_title);

    const Place place = named.Itself();
    named.entry.handle.Reset();
    // A link is the caller's only as a link: it goes, what it leads to stays.
    if (named.entry.kind == EntryKind::Link) {
      Entry link = ExamineEntry(named.parent, named.name, named.entry.attributes, Rights::Remove);
      return link.kind == EntryKind::Link && RemoveExamined(link, false) && IsGone(place.path) ? 1 : 0;
    }
    switch (DeleteContents(place, !force)) {
      case TreeOutcome::NotEmpty:
        return 1;  // left in place, as asked
      case TreeOutcome::Failed:
        return 0;
      case TreeOutcome::Emptied:
        break;
    }
    // Examined once more, as what it was; the system refuses a directory that is no longer
    // empty: an entry made since the listing stays, and so does the directory ("left in
    // place" when not forced).
    Entry emptied = ExamineEntry(named.parent, named.name, FILE_ATTRIBUTE_DIRECTORY, Rights::Remove);
    if (emptied.kind != EntryKind::Directory) return 0;
    if (!RemoveExamined(emptied, true)) return !force && GetLastError() == ERROR_DIR_NOT_EMPTY ? 1 : 0;
    // A system that removes the directory only when the handle closes keeps it if an
    // entry came in between: left in place, which only a forced deletion calls a failure.
    if (IsGone(place.path)) return 1;
    std::vector<ListedEntry> entries;
    return !force && ListEntries(place.path, entries) && !entries.empty() ? 1 : 0;
  });
}
