// Deleting a directory with its contents through the shell.
#include <KPFileop64.h>

#include <vector>

#include "directory_emptiness.h"
#include "entry_guard.h"
#include "find_search.h"
#include "long_path.h"
#include "path_components.h"
#include "text_argument.h"

namespace {

bool SameName(const CTextW& name, const WCHAR* found) {
  return found[0] != 0 && name.CompareIgnoreCase(found) == 0;
}

// Whether the long form of `path` finds a directory under the very name that the path
// ends in (or its short name). A system that reads a name more loosely than Windows,
// such as "keep." as "keep", shows its entry's real name here, and nothing is deleted.
bool FindsTheNamedDirectory(const CTextW& path) {
  CTextW target;
  ToLongPath(path.Text(), target);
  if (target.At(target.Length() - 1) == KPW('\\')) target.Erase(target.Length() - 1, 1);
  const CTextW name = target.Substring(target.FindLast(KPW('\\')) + 1);
  WIN32_FIND_DATAW found;
  FindSearch search(FindFirstFileW(target.Text(), &found));
  if (!search || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return SameName(name, found.cFileName) || SameName(name, found.cAlternateFileName);
}

}  // namespace

extern "C" int KP_DeleteDirectoryW(LPCWSTR path, int force, HWND owner, LPCWSTR progress_title) {
  if (!path || IsNumberArgument(progress_title)) return 0;
  return GuardedEntry([&] {
    // A string-resource number is resolved before anything looks at the path.
    const CTextW target(path);
    // The checks below and the shell must see the same directory: the shell applies the
    // Win32 rules to an ordinary path, the checks look at its long form. So only a path
    // that those rules leave as it is goes on, and never a root, a pattern or a file.
    if (!IsOneDirectoryBelowARoot(target) || !FindsTheNamedDirectory(target)) return 0;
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
