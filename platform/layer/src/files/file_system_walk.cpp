// Opening a path below a volume root one component at a time, for kernels without
// openat2 (before Linux 5.6) and tools that do not know it (valgrind 3.19). It gives what
// openat2 with RESOLVE_BENEATH gives: ".." at the root, an absolute path or an absolute
// link fails with EXDEV; every other link is read and followed by this walk itself, never
// by the kernel, so no link and no ".." leads above the root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "file_system.h"

namespace w32layer::files {

void PushComponents(std::deque<std::string>& rest, const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

int ReadLinkTarget(int link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0) return -errno;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int OpenDirectoryWay(int base, const std::vector<std::string>& names, int flags) {
  Fd here;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int how = i + 1 < names.size() ? O_PATH : flags;
    Fd next(openat(here ? here.Get() : base, names[i].c_str(), how | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return -errno;
    here = std::move(next);
  }
  if (here) return here.Release();
  const int fd = openat(base, ".", flags | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

int WalkBelow(int root, const std::string& relative, int flags, mode_t mode) {
  if (!relative.empty() && relative.front() == '/') return -EXDEV;
  // The directories entered below the root, by name, and the innermost held open: ".."
  // opens the way again from the root, so that no descriptor is kept per level.
  std::vector<std::string> way;
  Fd inner;
  std::deque<std::string> rest;
  PushComponents(rest, relative);
  int links = 0;
  const auto here = [&] { return way.empty() ? root : inner.Get(); };
  // A link met on the way: its target takes its place in the rest of the path.
  const auto follow = [&](const Fd& link) {
    std::string target;
    if (int error = ReadLinkTarget(link.Get(), target)) return error;
    if (++links > kMostLinksFollowed) return -ELOOP;
    if (target.empty()) return -ENOENT;
    if (target.front() == '/') return -EXDEV;
    PushComponents(rest, target);
    return 0;
  };

  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (way.empty()) return -EXDEV;
      way.pop_back();
      inner = way.empty() ? Fd() : Fd(OpenDirectoryWay(root, way, O_PATH));
      if (!way.empty() && !inner) return inner.Get();
      continue;
    }
    if (!rest.empty()) {  // a directory on the way, or a link to one
      Fd next(openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!next) return -errno;
      struct stat info;
      if (fstat(next.Get(), &info) != 0) return -errno;
      if (S_ISLNK(info.st_mode)) {
        if (int error = follow(next)) return error;
      } else if (!S_ISDIR(info.st_mode)) {
        return -ENOTDIR;
      } else {
        way.push_back(name);
        inner = std::move(next);
      }
      continue;
    }
    // The last component. O_NOFOLLOW makes a link fail (ELOOP, or ENOTDIR with
    // O_DIRECTORY) or, with O_PATH, open the link itself, so that this walk follows it;
    // a caller's own O_NOFOLLOW stands.
    Fd last(openat(here(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    const int error = last ? 0 : errno;
    if (flags & O_NOFOLLOW) return last ? last.Release() : -error;
    if (last && !(flags & O_PATH)) return last.Release();
    if (!last && error != ELOOP && error != ENOTDIR) return -error;
    Fd link = last ? std::move(last) : Fd(openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!link) return -error;
    if (fstat(link.Get(), &info) != 0) return -errno;
    if (!S_ISLNK(info.st_mode)) return error ? -error : link.Release();
    if (int failed = follow(link)) return failed;
  }
  // The path ended in the directory reached: ".", "..", a trailing '/', or "" for the root.
  const int fd = openat(here(), ".", flags | O_CLOEXEC, mode);
  return fd >= 0 ? fd : -errno;
}

}  // namespace w32layer::files
