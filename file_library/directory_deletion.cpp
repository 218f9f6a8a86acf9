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
// 0, or why not: ERROR_DIRECTORY for something else than a directory.
DWORD ExamineNamed(const CTextW& target, NamedEntry& named) {
  CTextW long_form;
  ToLongPath(target.Text(), long_form);
  WideText text(long_form.Text());
  if (text.back() == KPW('\\')) text.pop_back();
  if (const DWORD error = ExamineNamedEntry(text, Rights::Look, named)) return error;
  if (!(named.entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
  return named.entry.kind == EntryKind::Directory || named.entry.kind == EntryKind::Link
             ? ERROR_SUCCESS
             : AsFailure(named.entry.error);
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
Outcome DeleteThroughShell(const CTextW& target, NamedEntry& named, int force, HWND owner,
                           LPCWSTR progress_title) {
  if (named.entry.kind != EntryKind::Directory) return Failed(kStoppedAtLink);
  if (!force) {
    std::vector<ListedEntry> entries;
    // What could not be seen is not deleted.
    if (const DWORD error = ListEntries(named.Itself().path, entries)) return Failed(error);
    if (HasCountingEntry(entries)) return Done(1);  // left in place, as asked
  }
  const WideText ordinary = OrdinaryForm(target);
  if (const DWORD refusal = ShellCanDelete(named.Itself(), named.name, ordinary.size())) return Failed(refusal);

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
  // The shell's own code; a shell that gives up silently, or reads the name as a device,
  // deleted nothing and says nothing.
  if (const int code = SHFileOperationW(&operation)) return Failed(static_cast<DWORD>(code));
  if (operation.fAnyOperationsAborted) return Failed(ERROR_CANCELLED);
  return IsGone(named.Itself().path) ? Done(1) : Failed(kStillThere);
}

}  // namespace

extern "C" int KP_DeleteDirectoryW(LPCWSTR path, int force, HWND owner, LPCWSTR progress_title) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(progress_title)) return Failed(kRefusedArgument);
    // A string-resource number is resolved before anything looks at the path. Never a
    // root, a pattern, or a name that the Win32 rules would change.
    const CTextW target(path);
    if (const DWORD refusal = DirectoryPathRefusal(target)) return Failed(refusal);
    NamedEntry named;
    if (const DWORD error = ExamineNamed(target, named)) return Failed(error);
    if (owner) return DeleteThroughShell(target, named, force, owner, progress_title);

    const Place place = named.Itself();
    named.entry.handle.Reset();
    // A link is the caller's only as a link: it goes, what it leads to stays.
    if (named.entry.kind == EntryKind::Link) {
      Entry link = ExamineEntry(named.parent, named.name, named.entry.attributes, Rights::Remove);
      if (link.kind != EntryKind::Link) return Failed(link.error);
      if (const DWORD error = RemoveExamined(link, false)) return Failed(error);
      return IsGone(place.path) ? Done(1) : Failed(kStillThere);
    }
    DWORD error = ERROR_SUCCESS;
    switch (DeleteContents(place, !force, error)) {
      case TreeOutcome::NotEmpty:
        return Done(1);  // left in place, as asked
      case TreeOutcome::Failed:
        return Failed(error);
      case TreeOutcome::Emptied:
        break;
    }
    // Examined once more, as what it was; the system refuses a directory that is no longer
    // empty: an entry made since the listing stays, and so does the directory ("left in
    // place" when not forced).
    Entry emptied = ExamineEntry(named.parent, named.name, FILE_ATTRIBUTE_DIRECTORY, Rights::Remove);
    if (emptied.kind != EntryKind::Directory) return Failed(emptied.error);
    if (const DWORD refused = RemoveExamined(emptied, true))
      return !force && refused == ERROR_DIR_NOT_EMPTY ? Done(1) : Failed(refused);
    // A system that removes the directory only when the handle closes keeps it if an
    // entry came in between: left in place, which only a forced deletion calls a failure.
    if (IsGone(place.path)) return Done(1);
    std::vector<ListedEntry> entries;
    const bool came_in = !force && ListEntries(place.path, entries) == ERROR_SUCCESS && !entries.empty();
    return came_in ? Done(1) : Failed(kStillThere);
  });
}
