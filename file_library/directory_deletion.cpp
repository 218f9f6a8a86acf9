// Deleting a directory with its contents, by the library's own walk, with the system's
// progress dialog where the caller names an owner window and a title.
#include <KPFileop64.h>

#include "deletion_progress.h"
#include "entry_guard.h"
#include "long_path.h"
#include "path_components.h"
#include "text_argument.h"
#include "tree_deletion.h"

extern "C" int KP_DeleteDirectoryW(LPCWSTR path, int force, HWND owner, LPCWSTR progress_title) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(progress_title)) return Failed(kRefusedArgument);
    // A string-resource number is resolved before anything looks at the path. Never a
    // root, a pattern, or a name that the Win32 rules would change.
    const CTextW target(path);
    if (const DWORD refusal = DirectoryPathRefusal(target)) return Failed(refusal);
    CTextW long_form;
    ToLongPath(target.Text(), long_form);
    WideText text(long_form.Text());
    if (text.back() == KPW('\\')) text.pop_back();

    NamedEntry named;
    if (const DWORD error = OpenNamedEntry(text, Access::List, Kind::Any, named)) return Failed(error);
    DWORD attributes = 0;
    if (const DWORD error = AskAttributes(named.handle.get(), attributes)) return Failed(error);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Failed(ERROR_DIRECTORY);
    // A link is the caller's only as a link: it goes, what it leads to stays.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      named.handle.Reset();
      if (const DWORD error = RemoveEntry(named.parent.get(), named.parent_name, named.name, attributes))
        return Failed(error);
      return Done(1);
    }
    DeletionProgress progress(owner, progress_title);
    DWORD error = ERROR_SUCCESS;
    switch (DeleteTree(named, force != 0, &progress, error)) {
      case TreeOutcome::Deleted:
      case TreeOutcome::LeftInPlace:  // as asked: an entry that counts keeps it
        return Done(1);
      case TreeOutcome::Failed:
        break;
    }
    return Failed(error);
  });
}
