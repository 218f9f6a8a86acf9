// Deleting a directory with its contents through the shell.
#include <KPFileop64.h>

#include <vector>

#include "directory_emptiness.h"
#include "entry_guard.h"
#include "path_components.h"
#include "text_argument.h"

extern "C" int KP_DeleteDirectoryW(LPCWSTR path, int force, HWND owner, LPCWSTR progress_title) {
  if (!path || IsNumberArgument(progress_title)) return 0;
  return GuardedEntry([&] {
    // A string-resource number is resolved before anything looks at the path.
    const CTextW target(path);
    // The checks below and the shell must see the same directory: the shell applies the
    // Win32 rules to an ordinary path, the checks look at its long form. So only a path
    // that those rules leave as it is goes on, and never a root, a pattern or a file.
    if (!IsOneDirectoryBelowARoot(target) || !KP_DirExistW(target.Text())) return 0;
    if (!force) {
      switch (ListDirectory(target.Text())) {
        case Listing::Empty:
          break;
        case Listing::NotEmpty:
          return 1;  // left in place, as asked
        case Listing::CannotBegin:
        case Listing::BrokeOff:
          return 0;  // what could not be seen is not deleted
      }
    }

    // The list of names to delete: the path, its terminator and one more zero.
    std::vector<WCHAR> from(target.Text(), target.Text() + target.Length());
    from.insert(from.end(), {0, 0});

    SHFILEOPSTRUCTW operation{};
    operation.hwnd = owner;
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    if (!owner) {
      operation.fFlags = FOF_NO_UI;  // no window: no dialog of any kind
    } else if (progress_title) {
      operation.fFlags = FOF_SIMPLEPROGRESS;
      operation.lpszProgressTitle = progress_title;
    }
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted ? 1 : 0;
  });
}
