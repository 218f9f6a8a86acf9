// The table of file handles, closing them, and deletion at the last close.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "file_handles.h"
#include "token_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace w32layer::files {
namespace {

struct Handles {
  std::mutex mutex;
  std::map<HANDLE, std::shared_ptr<OpenFile>> open;
};
Handles& Table() {
  static Handles& handles = *new Handles();  // never destroyed: see internal.h
  return handles;
}

}  // namespace

std::optional<std::string> HostPathOf(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(512);
  for (;;) {
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    const auto length = static_cast<std::size_t>(n);
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

DWORD FileRights(DWORD desired) {
  static const std::pair<DWORD, DWORD> generic[] = {
      {GENERIC_READ, FILE_GENERIC_READ},
      {GENERIC_WRITE, FILE_GENERIC_WRITE},
      {GENERIC_EXECUTE, FILE_GENERIC_EXECUTE},
      {GENERIC_ALL, FILE_ALL_ACCESS},
      {MAXIMUM_ALLOWED, FILE_ALL_ACCESS},
  };
  DWORD rights = desired & FILE_ALL_ACCESS;
  for (const auto& [bit, mapped] : generic)
    if (desired & bit) rights |= mapped;
  return rights;
}

HANDLE AddFileHandle(std::unique_ptr<OpenFile> file) {
  HANDLE handle = NewHandleValue();
  AttachHandle(file->opened);
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  table.open.emplace(handle, std::move(file));
  Adjust(Resource::Handle, +1);
  return handle;
}

std::shared_ptr<OpenFile> FindFileHandle(HANDLE handle) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(handle);
  return it == table.open.end() ? nullptr : it->second;
}

bool CloseFileHandle(HANDLE handle) {
  std::shared_ptr<OpenFile> file;
  {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(handle);
    if (it == table.open.end()) return false;
    file = std::move(it->second);
    table.open.erase(it);
  }
  Adjust(Resource::Handle, -1);
  // A deletion that cannot be done now (a directory filled meanwhile) leaves the entry.
  if (DetachHandle(file->opened)) DeleteEntry(*file);
  return true;
}

DWORD DeleteEntry(const OpenFile& file) {
  std::string relative;
  // An object without a name left, or outside the volume now, has nothing to remove here.
  if (PlaceOf(file, relative) || relative.empty()) return 0;
  const std::size_t slash = relative.rfind('/');
  const std::string parent_path = slash == std::string::npos ? "" : relative.substr(0, slash);
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  const Fd parent(OpenBelow(file.root.Get(), parent_path, O_RDONLY | O_DIRECTORY));
  if (!parent) return ErrorFromErrno(-parent.Get());
  // The name must still hold the very object: a replacement that took it stays.
  struct stat now;
  if (fstatat(parent.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (now.st_dev != file.opened.st_dev || now.st_ino != file.opened.st_ino) return 0;
  if (unlinkat(parent.Get(), name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) != 0) {
    return errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno);
  }
  return 0;
}

DWORD PlaceOf(const OpenFile& file, std::string& relative) {
  struct stat now;
  // An object without a name left is gone.
  if (fstat(file.fd.Get(), &now) != 0 || now.st_nlink == 0) return ERROR_FILE_NOT_FOUND;
  const std::optional<std::string> host = HostPathOf(file.fd.Get());
  if (!host) return ERROR_FILE_NOT_FOUND;
  if (*host == file.root_host) {
    relative.clear();
    return 0;
  }
  const std::string prefix = file.root_host == "/" ? "/" : file.root_host + "/";
  if (!host->starts_with(prefix)) return ERROR_FILE_NOT_FOUND;
  relative = host->substr(prefix.size());
  return 0;
}

std::string HandleText(HANDLE handle) {
  if (!handle) return "NULL";
  if (handle == INVALID_HANDLE_VALUE) return "-1";
  return Arg(Hex{reinterpret_cast<ULONG_PTR>(handle)});
}

}  // namespace w32layer::files
