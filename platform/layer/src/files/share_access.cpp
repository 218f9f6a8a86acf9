// Share modes across every open of a file: the layer's own handles, and those of any other
// process on the layer. Each open holds read locks of its open file description (OFD
// locks, which the host keeps per open and across processes) on bytes far past any data:
// one per right it holds (read, write, delete) and one per sharing it denies. A new open
// takes its own first and then looks for the others' that conflict with it, so that of
// two opens racing each other neither can miss the other; a conflict fails with
// ERROR_SHARING_VIOLATION, and the open's locks go with its descriptor.
// As on Windows, an open without read, write or delete rights (attributes only) neither
// checks nor counts. Only regular files take part: directories and devices do not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"

namespace w32layer::files {
namespace {

constexpr off_t kHeld = off_t{1} << 62;  // + slot: the right is held
constexpr off_t kDenied = kHeld + 8;     // + slot: sharing of the right is denied

struct Slot {
  DWORD rights;
  DWORD share;
};
constexpr Slot kSlots[] = {
    {FILE_READ_DATA | FILE_EXECUTE, FILE_SHARE_READ},
    {FILE_WRITE_DATA | FILE_APPEND_DATA, FILE_SHARE_WRITE},
    {DELETE, FILE_SHARE_DELETE},
};

// A lock of the one byte at `at`.
struct flock OneByte(short type, off_t at) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return lock;
}

bool Lock(int fd, off_t at) {
  struct flock lock = OneByte(F_RDLCK, at);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open holds a lock on the byte.
bool HeldElsewhere(int fd, off_t at) {
  struct flock probe = OneByte(F_WRLCK, at);
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool Counts(DWORD rights) {
  for (const Slot& slot : kSlots)
    if (rights & slot.rights) return true;
  return false;
}

}  // namespace

DWORD HoldShareAccess(int fd, DWORD rights, DWORD share) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !Counts(rights)) return 0;
  for (off_t slot = 0; slot < static_cast<off_t>(std::size(kSlots)); ++slot) {
    const bool held = rights & kSlots[slot].rights, denied = !(share & kSlots[slot].share);
    // A host file system without such locks shares everything.
    if ((held && !Lock(fd, kHeld + slot)) || (denied && !Lock(fd, kDenied + slot))) return 0;
  }
  for (off_t slot = 0; slot < static_cast<off_t>(std::size(kSlots)); ++slot) {
    const bool held = rights & kSlots[slot].rights, denied = !(share & kSlots[slot].share);
    if ((held && HeldElsewhere(fd, kDenied + slot)) || (denied && HeldElsewhere(fd, kHeld + slot)))
      return ERROR_SHARING_VIOLATION;
  }
  return 0;
}

DWORD CheckShareAccess(int dir, const std::string& name, DWORD rights, DWORD share) {
  // Opened for the check alone, never through a link, and closed again with its locks;
  // only a regular file: opening a device or a pipe could have effects of its own.
  struct stat info;
  if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return 0;
  const Fd probe(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return probe ? HoldShareAccess(probe.Get(), rights, share) : 0;
}

}  // namespace w32layer::files
