// GetFileSecurityW and SetFileSecurityW: the owner, group and permission bits of what a
// path names, links followed, as a security descriptor (file_security_descriptor.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_security_descriptor.h"
#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

constexpr SECURITY_INFORMATION kAnswered =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The object the path names, opened for its path alone, and its status.
DWORD OpenObject(LPCWSTR fileName, Fd& object, struct stat& info, bool& volume_root) {
  WinPath path;
  if (DWORD error = ParsePath(fileName, PathUse::Object, path)) return error;
  if (DeviceOf(path) != Device::None) return ERROR_INVALID_FUNCTION;
  Target target;
  if (DWORD error = Locate(path, target)) return error;
  if (!target.exists) return ERROR_FILE_NOT_FOUND;
  if (target.link_error) return target.link_error;
  if (path.trailing_separator && !target.IsDirectory()) return ERROR_INVALID_NAME;
  volume_root = target.volume_root;
  object = Fd(OpenBelow(target.root.Get(), target.Relative(), O_PATH));
  if (!object) return ErrorFromErrno(-object.Get());
  if (fstat(object.Get(), &info) != 0) return ErrorFromErrno(errno);
  return 0;
}

HostSecurity SecurityOf(const struct stat& info) { return {info.st_uid, info.st_gid, info.st_mode & 0777}; }

DWORD Get(LPCWSTR fileName, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor, DWORD length,
          LPDWORD needed) {
  if (!needed) return ERROR_NOACCESS;
  if (requested & SACL_SECURITY_INFORMATION) return ERROR_PRIVILEGE_NOT_HELD;
  Fd object;
  struct stat info;
  bool volume_root = false;
  if (DWORD error = OpenObject(fileName, object, info, volume_root)) return error;
  const std::vector<BYTE> bytes = DescribeSecurity(SecurityOf(info), requested & kAnswered);
  *needed = static_cast<DWORD>(bytes.size());
  if (length < bytes.size()) return ERROR_INSUFFICIENT_BUFFER;
  if (!descriptor) return ERROR_NOACCESS;
  std::memcpy(descriptor, bytes.data(), bytes.size());
  return 0;
}

DWORD Set(LPCWSTR fileName, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) {
  if (parts & SACL_SECURITY_INFORMATION) return ERROR_PRIVILEGE_NOT_HELD;
  Fd object;
  struct stat info;
  bool volume_root = false;
  if (DWORD error = OpenObject(fileName, object, info, volume_root)) return error;
  if (volume_root) return ERROR_ACCESS_DENIED;
  const HostSecurity now = SecurityOf(info);
  HostSecurity wanted{};
  if (DWORD error = ReadSecurity(descriptor, parts & kAnswered, now, wanted)) return error;
  if (wanted.uid != now.uid || wanted.gid != now.gid) {
    // What the host does not let the process give is refused as Windows refuses an owner
    // the caller may not assign.
    if (fchownat(object.Get(), "", wanted.uid, wanted.gid, AT_EMPTY_PATH) != 0)
      return errno == EPERM ? (wanted.uid != now.uid ? ERROR_INVALID_OWNER : ERROR_INVALID_PRIMARY_GROUP)
                            : ErrorFromErrno(errno);
  }
  // The set-id and sticky bits stay; chown may have cleared the set-id ones meanwhile.
  struct stat after;
  if (fstat(object.Get(), &after) != 0) return ErrorFromErrno(errno);
  const mode_t mode = (after.st_mode & 07000) | wanted.mode;
  if (mode != (after.st_mode & 07777)) {
    // A descriptor opened for its path alone takes no fchmod: its name in /proc does.
    const std::string self = "/proc/self/fd/" + std::to_string(object.Get());
    if (chmod(self.c_str(), mode) != 0) return ErrorFromErrno(errno);
  }
  return 0;
}

}  // namespace

extern "C" {

BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requestedInformation,
                             PSECURITY_DESCRIPTOR securityDescriptor, DWORD length, LPDWORD lengthNeeded) {
  if (auto fault = Enter("GetFileSecurityW", fileName, Hex{requestedInformation}, securityDescriptor, length,
                         lengthNeeded))
    return FailWith(*fault);
  if (DWORD error =
          Guarded([&] { return Get(fileName, requestedInformation, securityDescriptor, length, lengthNeeded); }))
    return FailWith(error);
  return TRUE;
}

BOOL WINAPI SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION securityInformation,
                             PSECURITY_DESCRIPTOR securityDescriptor) {
  if (auto fault = Enter("SetFileSecurityW", fileName, Hex{securityInformation}, securityDescriptor))
    return FailWith(*fault);
  if (DWORD error = Guarded([&] { return Set(fileName, securityInformation, securityDescriptor); }))
    return FailWith(error);
  return TRUE;
}

}  // extern "C"
