#include "file_replacement.h"

#include <string>

#include "name_beside.h"

BOOL CopyThenReplace(LPCWSTR from, LPCWSTR to) {
  // A path that ends in its folder names no file that a failure could cost.
  const std::size_t length = std::char_traits<WCHAR>::length(to);
  if (length == 0 || to[length - 1] == KPW('\\')) return CopyFileW(from, to, FALSE);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto beside = NameBeside(to, KPW("kp"));
    // Never onto an existing file: what is under that name is someone else's.
    const BOOL copied = CopyFileW(from, beside.c_str(), TRUE);
    if (!copied && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (copied && MoveFileExW(beside.c_str(), to, MOVEFILE_REPLACE_EXISTING)) return copied;
    const DWORD error = GetLastError();
    // A part-written or unplaced copy is ours to remove; a copy of a read-only file is
    // read-only itself, which would keep it.
    SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(beside.c_str());
    SetLastError(error);
    return FALSE;
  }
  return FALSE;
}
