// The host side of the file system: descriptors, opening below a volume root without
// leaving it, directory listings.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "file_system.h"

namespace w32layer::files {

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

DWORD ErrorFromErrno(int error) {
  static const std::pair<int, DWORD> table[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND},      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},       {EPERM, ERROR_ACCESS_DENIED},
      {EXDEV, ERROR_ACCESS_DENIED},        {ELOOP, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},       {EEXIST, ERROR_ALREADY_EXISTS},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ENOSPC, ERROR_DISK_FULL},           {EDQUOT, ERROR_DISK_FULL},
      {EROFS, ERROR_WRITE_PROTECT},        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EBUSY, ERROR_SHARING_VIOLATION},    {ENOTSUP, ERROR_NOT_SUPPORTED},
  };
  for (const auto& [host, windows] : table)
    if (host == error) return windows;
  return ERROR_GEN_FAILURE;
}

namespace {

// Set once the kernel has answered that it has no openat2.
std::atomic<bool> g_no_openat2{false};
std::atomic<int> g_forced_walks{0};

bool WalkForced() {
  static const bool by_environment = [] {
    const char* value = std::getenv("W32LAYER_PATH_WALK");
    return value && *value && std::string_view(value) != "0";
  }();
  return by_environment || g_forced_walks.load() > 0;
}

}  // namespace

int OpenBelow(int root, const std::string& relative, int flags, mode_t mode) {
  if (g_no_openat2.load() || WalkForced()) return WalkBelow(root, relative, flags, mode);
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  // Links may lead anywhere below the root, never above it or through /proc.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* path = relative.empty() ? "." : relative.c_str();
  for (int attempt = 0;; ++attempt) {
    const long fd = syscall(SYS_openat2, root, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename raced the lookup, which the kernel then refuses to trust.
    if ((errno == EAGAIN || errno == EINTR) && attempt < 16) continue;
    if (errno == ENOSYS) {
      g_no_openat2.store(true);
      return WalkBelow(root, relative, flags, mode);
    }
    return -errno;
  }
}

int OpenExactBelow(int root, const std::string& relative) {
  if (g_no_openat2.load() || WalkForced()) return -ENOSYS;
  open_how how{};
  how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  const long fd = syscall(SYS_openat2, root, relative.empty() ? "." : relative.c_str(), &how, sizeof how);
  return fd >= 0 ? static_cast<int>(fd) : -errno;
}

void ForEachDirectoryName(int dir, const std::function<void(std::string_view)>& visit) {
  const int copy = dup(dir);
  if (copy < 0) return;
  DIR* stream = fdopendir(copy);
  if (!stream) {
    close(copy);
    return;
  }
  // Closes the stream also when `visit` throws.
  const std::unique_ptr<DIR, int (*)(DIR*)> owned(stream, closedir);
  rewinddir(stream);
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
}

std::vector<std::string> ListDirectory(int dir) {
  std::vector<std::string> names;
  ForEachDirectoryName(dir, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

std::optional<std::string> FindHostName(int dir, std::u16string_view name) {
  const std::string exact = detail::Utf8(name);
  struct stat info;
  if (fstatat(dir, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  std::optional<std::string> found;
  for (std::string& entry : ListDirectory(dir))
    if (SameName(detail::Utf16(entry), name) && (!found || entry < *found)) found = std::move(entry);
  return found;
}

FILETIME FileTimeOf(const struct timespec& time) {
  constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
  const long long seconds = static_cast<long long>(time.tv_sec) + kSecondsFrom1601To1970;
  const unsigned long long ticks =
      seconds < 0 ? 0 : static_cast<unsigned long long>(seconds) * 10000000ULL + time.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace w32layer::files

namespace w32layer {

ScopedPathWalk::ScopedPathWalk() { ++files::g_forced_walks; }
ScopedPathWalk::~ScopedPathWalk() { --files::g_forced_walks; }

PathResolution CurrentPathResolution() {
  // Asks the kernel once, so that the answer holds before any path was opened.
  static const bool probed = [] {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    const long fd = syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd >= 0) close(static_cast<int>(fd));
    if (fd < 0 && errno == ENOSYS) files::g_no_openat2.store(true);
    return true;
  }();
  (void)probed;
  if (files::g_no_openat2.load() || files::WalkForced()) return PathResolution::Walk;
  return PathResolution::Openat2;
}

}  // namespace w32layer
