// Is there a directory at a path?
#include <KPFileop64.h>

#include "entry_guard.h"
#include "find_search.h"
#include "long_path.h"

namespace {

bool IsDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "\\?\X:\": the system takes a drive root as a directory only with its backslash.
bool IsLongDriveRoot(const CTextW& path) {
  return path.Length() == 7 && path.At(5) == KPW(':') && path.At(6) == KPW('\\');
}

// No directory: ERROR_DIRECTORY when something else is there.
Outcome DirectoryAnswer(DWORD attributes) { return IsDirectory(attributes) ? Done(1) : Failed(ERROR_DIRECTORY); }

}  // namespace

extern "C" int KP_DirExistW(LPCWSTR path) {
  return GuardedEntry([&] {
    CTextW target;
    if (!ToLongPath(path, target)) return Failed(kRefusedArgument);
    if (target.At(target.Length() - 1) == KPW('\\') && !IsLongDriveRoot(target))
      target.Erase(target.Length() - 1, 1);  // exactly one trailing backslash goes
    // The search decides first, so a pattern in the last component asks about its first match.
    WIN32_FIND_DATAW found;
    FindSearch search(FindFirstFileW(target.Text(), &found));
    if (search) return DirectoryAnswer(found.dwFileAttributes);
    const DWORD attributes = GetFileAttributesW(target.Text());
    return attributes == INVALID_FILE_ATTRIBUTES ? SystemFailed() : DirectoryAnswer(attributes);
  });
}
