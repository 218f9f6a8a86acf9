// Finding what a parsed path names on the host, name by name, without case.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.h"

namespace w32layer::files {
namespace {

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

// A directory on the way that cannot be opened: missing, a file, or out of the volume.
DWORD WayError(int error) {
  return error == EXDEV || error == ELOOP || error == EACCES ? ERROR_ACCESS_DENIED
                                                             : ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::string Target::Relative() const { return Join(parent, name); }

DWORD Locate(const WinPath& path, Target& out) {
  out = Target{};
  if (DWORD error = OpenVolume(path, out.root)) return error;
  if (path.names.empty()) {
    out.volume_root = true;
    out.drive_root = !path.on_share;
    out.exists = true;
    if (fstat(out.root.Get(), &out.info) != 0) return ErrorFromErrno(errno);
    return 0;
  }
  std::string directory;
  for (std::size_t i = 0; i < path.names.size(); ++i) {
    const Fd dir(OpenBelow(out.root.Get(), directory, O_RDONLY | O_DIRECTORY));
    if (!dir) return WayError(-dir.Get());
    std::optional<std::string> host = FindHostName(dir.Get(), path.names[i]);
    if (i + 1 < path.names.size()) {
      if (!host) return ERROR_PATH_NOT_FOUND;
      directory = Join(directory, *host);
      continue;
    }
    out.parent = directory;
    out.exists = host.has_value();
    out.name = host ? *host : detail::Utf8(path.names[i]);
    if (!out.exists) break;
    struct stat own;
    out.link = IsLinkAt(dir.Get(), out.name, &own);
    const Fd entry(OpenBelow(out.root.Get(), out.Relative(), O_PATH));
    if (entry) {
      if (fstat(entry.Get(), &out.info) != 0) return ErrorFromErrno(errno);
    } else {
      out.link_error = -entry.Get() == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
      if (fstatat(dir.Get(), out.name.c_str(), &out.info, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrorFromErrno(errno);
    }
    // An entry whose deletion is pending is refused to every call that opens it.
    if (DeletePending(out.info) || (out.link && DeletePending(own))) return ERROR_ACCESS_DENIED;
  }
  return 0;
}

DWORD LocateSource(LPCWSTR source, LPCWSTR target, DeviceUse use, WinPath& source_path, WinPath& target_path,
                   Target& found) {
  if (DWORD error = ParsePath(source, PathUse::Object, source_path)) return error;
  if (DWORD error = ParsePath(target, PathUse::Object, target_path)) return error;
  // No device is the source of a copy or a move.
  if (auto answer = DeviceCall(source_path, use)) return *answer ? *answer : ERROR_INVALID_PARAMETER;
  if (DWORD error = Locate(source_path, found)) return error;
  return found.exists ? 0 : ERROR_FILE_NOT_FOUND;
}

}  // namespace w32layer::files
