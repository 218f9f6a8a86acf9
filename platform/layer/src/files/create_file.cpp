// CreateFileW: opening and creating files, opening directories and links themselves.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
// The attribute bits a new file takes from the flags.
constexpr DWORD kNewFileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct Request {
  DWORD rights;
  DWORD share;
  DWORD disposition;
  DWORD flags;
  bool Backup() const { return flags & FILE_FLAG_BACKUP_SEMANTICS; }
  bool LinkItself() const { return flags & FILE_FLAG_OPEN_REPARSE_POINT; }
  bool Writes() const { return rights & kWriteRights; }
  bool Truncates() const { return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING; }
  bool Creates() const {
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  }
};

// What refuses an existing entry, before anything is opened.
DWORD CheckExisting(const Target& target, const Request& request) {
  if (request.disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
  if (target.link && request.LinkItself()) {
    // A host link holds no data to truncate; a directory link is a directory.
    if (request.Truncates()) return ERROR_ACCESS_DENIED;
    return target.IsDirectory() && !request.Backup() ? ERROR_ACCESS_DENIED : 0;
  }
  // A dangling link is followed to make its target; one that leads out stays refused.
  if (target.link_error == ERROR_FILE_NOT_FOUND && request.Creates()) return 0;
  if (target.link_error) return target.link_error;
  if (target.volume_root || target.IsDirectory()) {
    if (!request.Backup() || request.Truncates()) return ERROR_ACCESS_DENIED;
    return 0;
  }
  if (IsReadOnly(target.info) && (request.Writes() || request.Truncates())) return ERROR_ACCESS_DENIED;
  if (request.disposition == CREATE_ALWAYS) {
    // Made anew over a hidden or system file only when the caller asks for those too.
    const DWORD have = AttributesOf(target.root.Get(), target.Relative(), target.info, false);
    const DWORD asked = request.flags & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if ((have & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) & ~asked) return ERROR_ACCESS_DENIED;
  }
  return 0;
}

// The host flags for the entry as found; O_PATH where no data is read or written.
int HostFlags(const Target& target, const Request& request) {
  if (target.exists && target.link && request.LinkItself()) return O_PATH | O_NOFOLLOW;
  if (target.volume_root || target.IsDirectory()) return O_RDONLY | O_DIRECTORY;
  const bool writes = request.Writes() || request.Truncates();
  int flags = (writes ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK;
  // An existing file is cut short only once its share modes let this open in.
  if (!target.exists) flags |= O_CREAT | O_EXCL;
  else if (target.link_error) flags |= O_CREAT;  // a dangling link: its target is made
  return flags;
}

// The volume a handle's object lies on: its host directory, for finding the object later.
DWORD SetVolume(OpenFile& file, const WinPath& path, int root) {
  file.root = Fd(dup(root));
  if (!file.root) return ErrorFromErrno(errno);
  std::optional<std::string> root_host = HostPathOf(file.root.Get());
  if (!root_host) return ERROR_GEN_FAILURE;
  file.root_host = std::move(*root_host);
  file.volume = path;
  file.volume.names.clear();
  return 0;
}

// A handle of the null device, in any disposition: it has no name on the volume.
DWORD OpenNullDevice(const WinPath& path, const Request& request, HANDLE& handle) {
  auto file = std::make_unique<OpenFile>();
  file->fd = Fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!file->fd || fstat(file->fd.Get(), &file->opened) != 0) return ErrorFromErrno(errno);
  file->data = true;
  file->rights = request.rights;
  Fd root;
  if (DWORD error = OpenVolume(path, root)) return error;
  if (DWORD error = SetVolume(*file, path, root.Get())) return error;
  handle = AddFileHandle(std::move(file));
  return 0;
}

DWORD Open(LPCWSTR fileName, const Request& request, HANDLE& handle, bool& existed) {
  if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING) return ERROR_INVALID_PARAMETER;
  // Truncation needs the right to write, as documented.
  if (request.disposition == TRUNCATE_EXISTING && !(request.rights & FILE_WRITE_DATA))
    return ERROR_INVALID_PARAMETER;
  WinPath path;
  if (DWORD error = ParsePath(fileName, PathUse::Object, path)) return error;
  if (auto answer = DeviceCall(path, DeviceUse::Open)) {
    existed = true;  // a device is there already
    return *answer ? *answer : OpenNullDevice(path, request, handle);
  }
  Target target;
  if (DWORD error = Locate(path, target)) return error;
  existed = target.exists && !(target.link_error == ERROR_FILE_NOT_FOUND && !request.LinkItself());
  if (target.exists) {
    if (DWORD error = CheckExisting(target, request)) return error;
    if (path.trailing_separator && !target.IsDirectory()) return ERROR_INVALID_NAME;
  } else {
    if (!request.Creates()) return ERROR_FILE_NOT_FOUND;
    if (path.trailing_separator) return ERROR_INVALID_NAME;
  }

  auto file = std::make_unique<OpenFile>();
  const int flags = HostFlags(target, request);
  file->fd = Fd(OpenBelow(target.root.Get(), target.Relative(), flags, 0666));
  if (!file->fd && -file->fd.Get() == EEXIST) return ERROR_FILE_EXISTS;
  if (!file->fd) return ErrorFromErrno(-file->fd.Get());
  if (fstat(file->fd.Get(), &file->opened) != 0) return ErrorFromErrno(errno);
  // An entry whose deletion is pending takes no new opens; nothing is truncated.
  if (DeletePending(file->opened)) return ERROR_ACCESS_DENIED;
  file->data = !(flags & (O_PATH | O_DIRECTORY));
  file->link = S_ISLNK(file->opened.st_mode);
  file->directory = S_ISDIR(file->opened.st_mode) || (file->link && target.IsDirectory());
  file->volume_root = target.volume_root;
  // What was opened decides: an entry may have changed since it was looked at.
  if (file->directory && !request.Backup()) return ERROR_ACCESS_DENIED;
  if (!file->link && !file->directory && !S_ISREG(file->opened.st_mode)) return ERROR_ACCESS_DENIED;
  file->rights = request.rights;
  if (file->data) {
    if (DWORD error = HoldShareAccess(file->fd.Get(), request.rights, request.share)) return error;
    if (request.Truncates() && ftruncate(file->fd.Get(), 0) != 0) return ErrorFromErrno(errno);
  }
  if (DWORD error = SetVolume(*file, path, target.root.Get())) return error;

  // A new file, or one made anew, takes the attributes of the flags, archived.
  const DWORD attributes = request.flags & kNewFileAttributes;
  if ((!existed || request.disposition == CREATE_ALWAYS) && file->data && attributes) {
    const DWORD kept = existed ? AttributesOfOpen(file->fd.Get(), file->opened) : 0;
    const DWORD stored = StoreAttributesOpen(file->fd.Get(), file->opened,
                                             (kept & kNewFileAttributes) | attributes | FILE_ATTRIBUTE_ARCHIVE);
    if (stored && stored != ERROR_NOT_SUPPORTED) return stored;
  }
  handle = AddFileHandle(std::move(file));
  return 0;
}

}  // namespace

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                     LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                     DWORD flagsAndAttributes, HANDLE templateFile) {
  if (auto fault = Enter("CreateFileW", fileName, Hex{desiredAccess}, Hex{shareMode},
                         static_cast<const void*>(securityAttributes), creationDisposition,
                         Hex{flagsAndAttributes}, HandleArg(templateFile)))
    return FailWith(*fault), INVALID_HANDLE_VALUE;
  // Security and templates are not modelled.
  const Request request{FileRights(desiredAccess), shareMode, creationDisposition, flagsAndAttributes};
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool existed = false;
  if (DWORD error = Guarded([&] { return Open(fileName, request, handle, existed); }))
    return FailWith(error), INVALID_HANDLE_VALUE;
  // Success tells whether an existing file was opened where one could have been made.
  const bool could_create = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  SetLastError(could_create && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}
