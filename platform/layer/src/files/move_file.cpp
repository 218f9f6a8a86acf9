// MoveFileExW: renaming a file or directory within its volume, in one step.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

constexpr DWORD kKnownFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT |
                              MOVEFILE_WRITE_THROUGH | MOVEFILE_CREATE_HARDLINK | MOVEFILE_FAIL_IF_NOT_TRACKABLE;

bool SameVolume(const WinPath& a, const WinPath& b) {
  if (a.on_share != b.on_share) return false;
  if (!a.on_share) return a.drive == b.drive;
  return SameName(a.server, b.server) && SameName(a.share, b.share);
}

bool SameObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The status of the entry itself, a link not followed.
DWORD OwnStatus(const Target& target, const Fd& parent, struct stat& info) {
  if (fstatat(parent.Get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return ErrorFromErrno(errno);
  return 0;
}

// Moves into one directory take turns on it, across the processes of the host, from the
// last look for the new name to its taking: of two moves to names that differ only in
// case, the later finds the earlier's, as NTFS compares names without case. The host's
// own refusal of a taken name holds only for equal bytes.
class DirectoryTurn {
 public:
  explicit DirectoryTurn(int dir) : dir_(dir) {
    while (flock(dir_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~DirectoryTurn() { flock(dir_, LOCK_UN); }
  DirectoryTurn(const DirectoryTurn&) = delete;
  DirectoryTurn& operator=(const DirectoryTurn&) = delete;

 private:
  int dir_;
};

// A new name that another move has taken meanwhile, in another case: the entry as
// Locate would have found it.
DWORD LookAgain(const Fd& parent, const std::u16string& name, Target& to) {
  const std::optional<std::string> host = FindHostName(parent.Get(), name);
  if (!host) return 0;
  to.exists = true;
  to.name = *host;
  to.link = IsLinkAt(parent.Get(), to.name);
  if (fstatat(parent.Get(), to.name.c_str(), &to.info, 0) == 0) return 0;
  to.link_error = ERROR_FILE_NOT_FOUND;
  if (fstatat(parent.Get(), to.name.c_str(), &to.info, AT_SYMLINK_NOFOLLOW) != 0) return ErrorFromErrno(errno);
  return 0;
}

// The host's answer in Windows' terms: a rename the host cannot make within one file
// system is a move to another device, a directory moved below itself a sharing violation.
DWORD RenameError(int error) {
  if (error == EXDEV) return ERROR_NOT_SAME_DEVICE;
  if (error == EINVAL) return ERROR_SHARING_VIOLATION;
  if (error == EEXIST) return ERROR_ALREADY_EXISTS;
  if (error == ENOTEMPTY || error == EISDIR || error == ENOTDIR) return ERROR_ACCESS_DENIED;
  return ErrorFromErrno(error);
}

DWORD Move(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (flags & ~kKnownFlags) return ERROR_INVALID_PARAMETER;
  // Moves at the next start, hard links and tracking are not modelled.
  if (flags & (MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_CREATE_HARDLINK | MOVEFILE_FAIL_IF_NOT_TRACKABLE))
    return ERROR_NOT_SUPPORTED;
  if (!newFileName) return ERROR_INVALID_PARAMETER;
  WinPath from_path, to_path;
  Target from;
  if (DWORD error = LocateSource(existingFileName, newFileName, DeviceUse::Move, from_path, to_path, from))
    return error;
  if (auto answer = DeviceCall(to_path, DeviceUse::Move)) return *answer;
  if (from.volume_root) return ERROR_ACCESS_DENIED;
  // A link moves itself, whatever it leads to.
  if (from_path.trailing_separator && !from.IsDirectory()) return ERROR_INVALID_NAME;
  // The layer does not copy between volumes, with MOVEFILE_COPY_ALLOWED or without.
  if (!SameVolume(from_path, to_path)) return ERROR_NOT_SAME_DEVICE;
  Target to;
  if (DWORD error = Locate(to_path, to)) return error;
  if (to.volume_root) return ERROR_ACCESS_DENIED;

  Fd from_parent(OpenBelow(from.root.Get(), from.parent, O_RDONLY | O_DIRECTORY));
  if (!from_parent) return ErrorFromErrno(-from_parent.Get());
  Fd to_parent(OpenBelow(to.root.Get(), to.parent, O_RDONLY | O_DIRECTORY));
  if (!to_parent) return ErrorFromErrno(-to_parent.Get());
  struct stat source;
  if (DWORD error = OwnStatus(from, from_parent, source)) return error;
  const DirectoryTurn turn(to_parent.Get());
  if (!to.exists)
    if (DWORD error = LookAgain(to_parent, to_path.names.back(), to)) return error;
  // The new name as the caller spelt it: a change of case only renames the entry.
  std::string new_name = to.name;
  bool replace = false;
  if (to.exists) {
    struct stat existing;
    if (DWORD error = OwnStatus(to, to_parent, existing)) return error;
    if (SameObject(source, existing)) {
      new_name = Utf8(to_path.names.back());
      if (new_name == from.name) return 0;
    } else {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return ERROR_ALREADY_EXISTS;
      // Only a file replaces a file; a read-only one stays.
      if (from.IsDirectory() && !from.link) return ERROR_ACCESS_DENIED;
      if (!to.IsFileEntry() || (!to.link && IsReadOnly(to.info))) return ERROR_ACCESS_DENIED;
      replace = true;
    }
  }
  if (to_path.trailing_separator && !from.IsDirectory()) return ERROR_INVALID_NAME;
  // The moved file is opened for deletion, sharing everything. A file it replaces must
  // be deletable too; one held open without sharing deletion is refused with 5, as NTFS
  // refuses to replace it (Wine answers so too).
  if (!from.link)
    if (DWORD error = CheckShareAccess(from_parent.Get(), from.name, DELETE, kShareAll)) return error;
  if (replace && !to.link && CheckShareAccess(to_parent.Get(), to.name, DELETE, kShareAll))
    return ERROR_ACCESS_DENIED;
  // Without replacing, the host refuses a name taken meanwhile, in the same step.
  const unsigned how = replace ? 0 : RENAME_NOREPLACE;
  if (renameat2(from_parent.Get(), from.name.c_str(), to_parent.Get(), new_name.c_str(), how) != 0)
    return RenameError(errno);
  if (flags & MOVEFILE_WRITE_THROUGH) fsync(to_parent.Get());
  return 0;
}

}  // namespace

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (auto fault = Enter("MoveFileExW", existingFileName, newFileName, Hex{flags})) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return Move(existingFileName, newFileName, flags); })) return FailWith(error);
  return TRUE;
}
