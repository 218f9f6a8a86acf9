// Deleting files, and creating and removing directories.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// Opens the directory that holds the target, for a change of one of its entries.
DWORD OpenParent(const Target& target, Fd& parent) {
  parent = Fd(OpenBelow(target.root.Get(), target.parent, O_RDONLY | O_DIRECTORY));
  return parent ? 0 : ErrorFromErrno(-parent.Get());
}

DWORD Delete(LPCWSTR fileName) {
  WinPath path;
  if (DWORD error = ParsePath(fileName, PathUse::Object, path)) return error;
  if (auto answer = DeviceCall(path, DeviceUse::Change)) return *answer;
  Target target;
  if (DWORD error = Locate(path, target)) return error;
  if (!target.exists) return ERROR_FILE_NOT_FOUND;
  // A link to a directory is a directory link, which DeleteFileW refuses as Windows does.
  if (!target.IsFileEntry()) return ERROR_ACCESS_DENIED;
  if (path.trailing_separator) return ERROR_INVALID_NAME;
  // A link goes itself, whatever it leads to; its target's read-only bit is not its own.
  if (!target.link && IsReadOnly(target.info)) return ERROR_ACCESS_DENIED;
  Fd parent;
  if (DWORD error = OpenParent(target, parent)) return error;
  // Windows opens the file for deletion, sharing everything: an open that does not share
  // deletion keeps it.
  if (!target.link)
    if (DWORD error = CheckShareAccess(parent.Get(), target.name, DELETE, kShareAll)) return error;
  if (unlinkat(parent.Get(), target.name.c_str(), 0) != 0) return ErrorFromErrno(errno);
  return 0;
}

DWORD MakeDirectory(LPCWSTR pathName) {
  WinPath path;
  if (DWORD error = ParsePath(pathName, PathUse::NewDirectory, path)) return error;
  if (auto answer = DeviceCall(path, DeviceUse::CreateDirectory)) return *answer;
  Target target;
  if (DWORD error = Locate(path, target)) return error;
  if (target.exists) return ERROR_ALREADY_EXISTS;
  Fd parent;
  if (DWORD error = OpenParent(target, parent)) return error;
  if (mkdirat(parent.Get(), target.name.c_str(), 0777) != 0) return ErrorFromErrno(errno);
  return 0;
}

// The process holds its current directory open, and Windows refuses to remove a
// directory in use.
bool IsCurrentDirectory(const Target& target) {
  WinPath current;
  Target here;
  const std::u16string text = CurrentDirectoryText();
  if (ParsePath(text.c_str(), PathUse::Object, current) || Locate(current, here) || !here.IsDirectory())
    return false;
  return here.info.st_dev == target.info.st_dev && here.info.st_ino == target.info.st_ino;
}

DWORD RemoveDirectory(LPCWSTR pathName) {
  WinPath path;
  if (DWORD error = ParsePath(pathName, PathUse::Object, path)) return error;
  if (auto answer = DeviceCall(path, DeviceUse::Change)) return *answer;
  Target target;
  if (DWORD error = Locate(path, target)) return error;
  if (!target.exists) return ERROR_FILE_NOT_FOUND;
  if (target.volume_root) return ERROR_ACCESS_DENIED;
  // A file link is no directory (267); a dangling link counts as a file link.
  if (!target.IsDirectory()) return ERROR_DIRECTORY;
  if (!target.link && IsReadOnly(target.info)) return ERROR_ACCESS_DENIED;
  if (!target.link && IsCurrentDirectory(target)) return ERROR_SHARING_VIOLATION;
  Fd parent;
  if (DWORD error = OpenParent(target, parent)) return error;
  // A link to a directory is removed itself, as a directory link is on Windows; the
  // entry is looked at again, so that one that became a link meanwhile is not entered.
  const int flags = IsLinkAt(parent.Get(), target.name) ? 0 : AT_REMOVEDIR;
  if (unlinkat(parent.Get(), target.name.c_str(), flags) != 0) return ErrorFromErrno(errno);
  return 0;
}

}  // namespace

extern "C" {

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
  if (auto fault = Enter("DeleteFileW", fileName)) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return Delete(fileName); })) return FailWith(error);
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
  if (auto fault = Enter("CreateDirectoryW", pathName, static_cast<const void*>(securityAttributes)))
    return FailWith(*fault);
  // Security descriptors are not modelled: the directory gets the host's defaults.
  if (DWORD error = Guarded([&] { return MakeDirectory(pathName); })) return FailWith(error);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName) {
  if (auto fault = Enter("RemoveDirectoryW", pathName)) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return RemoveDirectory(pathName); })) return FailWith(error);
  return TRUE;
}

}  // extern "C"
