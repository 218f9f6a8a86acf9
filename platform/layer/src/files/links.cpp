// Host symbolic links shown as Windows shows symbolic links. Wine differs: it shows a
// reparse point for a link to a directory only, and its DeleteFileW and RemoveDirectoryW
// act on a link's target; the layer follows Windows.
#include <fcntl.h>
#include <sys/stat.h>

#include "file_system.h"

namespace w32layer::files {

DWORD LinkAttributes(bool to_directory) {
  return FILE_ATTRIBUTE_REPARSE_POINT | (to_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
}

DWORD EntryAttributes(const Target& target) {
  if (target.link) return LinkAttributes(target.IsDirectory());
  return AttributesOf(target.root.Get(), target.Relative(), target.info, target.drive_root);
}

bool IsLinkAt(int dir, const std::string& name, struct stat* info) {
  struct stat own;
  if (fstatat(dir, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(own.st_mode)) return false;
  if (info) *info = own;
  return true;
}

}  // namespace w32layer::files
