// Opening from a directory held open: a name looked up in it, a link in it followed without
// leaving the volume, and a descriptor's object opened once more.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "file_system.h"

namespace w32layer::files {
namespace {

bool SameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::optional<std::string> HostNameIn(int dir, std::u16string_view name, bool any_case, struct stat& own) {
  std::string exact = detail::Utf8(name);
  if (fstatat(dir, exact.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  if (!any_case) return std::nullopt;
  std::optional<std::string> variant = FindHostName(dir, name);
  if (!variant || fstatat(dir, variant->c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return variant;
}

int FollowFrom(int root, int dir, const std::string& name) {
  struct stat top;
  if (fstat(root, &top) != 0) return -errno;
  Fd here(fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!here) return -errno;
  std::deque<std::string> rest{name};
  int links = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Above the root lies no part of the volume.
      struct stat info;
      if (fstat(here.Get(), &info) != 0) return -errno;
      if (SameObject(info, top)) return -EXDEV;
      Fd up(openat(here.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up) return -errno;
      here = std::move(up);
      continue;
    }
    Fd next(openat(here.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return -errno;
    struct stat info;
    if (fstat(next.Get(), &info) != 0) return -errno;
    if (S_ISLNK(info.st_mode)) {
      std::string target;
      if (int error = ReadLinkTarget(next.Get(), target)) return error;
      if (++links > kMostLinksFollowed) return -ELOOP;
      if (target.empty()) return -ENOENT;
      if (target.front() == '/') return -EXDEV;
      PushComponents(rest, target);
      continue;
    }
    if (rest.empty()) return next.Release();
    if (!S_ISDIR(info.st_mode)) return -ENOTDIR;
    here = std::move(next);
  }
  // The way ended in a directory: a link to ".", "..", or a trailing '/'.
  const int fd = openat(here.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

int Reopen(int fd, int flags) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int reopened = open(self.c_str(), flags | O_CLOEXEC);
  return reopened >= 0 ? reopened : -errno;
}

}  // namespace w32layer::files
