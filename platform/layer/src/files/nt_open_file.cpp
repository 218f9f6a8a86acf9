// NtOpenFile: opening a name relative to a directory handle, or the handle's object once
// more. Each name costs a look-up and one open in the directory held open; no path is
// walked from the volume's root, except where a link is followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <w32layer/nt_file.h>

#include "file_handles.h"
#include "nt_status.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

static_assert(sizeof(OBJECT_ATTRIBUTES) == 48 && sizeof(IO_STATUS_BLOCK) == 16);

constexpr ULONG kTakenOptions = FILE_DIRECTORY_FILE | FILE_WRITE_THROUGH | FILE_SEQUENTIAL_ONLY |
                                FILE_NO_INTERMEDIATE_BUFFERING | FILE_SYNCHRONOUS_IO_ALERT |
                                FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE | FILE_NO_EA_KNOWLEDGE |
                                FILE_OPEN_REMOTE_INSTANCE | FILE_RANDOM_ACCESS | FILE_OPEN_FOR_BACKUP_INTENT |
                                FILE_NO_COMPRESSION | FILE_OPEN_REPARSE_POINT | FILE_OPEN_NO_RECALL |
                                FILE_OPEN_FOR_FREE_SPACE_QUERY;
constexpr ULONG kUnmodelledOptions = FILE_CREATE_TREE_CONNECTION | FILE_COMPLETE_IF_OPLOCKED |
                                     FILE_DELETE_ON_CLOSE | FILE_OPEN_BY_FILE_ID | FILE_OPEN_REQUIRING_OPLOCK |
                                     FILE_RESERVE_OPFILTER;
// Every attribute an object's name may carry; only case and reparsing change an open.
constexpr ULONG kKnownAttributes = OBJ_INHERIT | OBJ_PERMANENT | OBJ_EXCLUSIVE | OBJ_CASE_INSENSITIVE | OBJ_OPENIF |
                                   OBJ_OPENLINK | OBJ_KERNEL_HANDLE | OBJ_FORCE_ACCESS_CHECK |
                                   OBJ_IGNORE_IMPERSONATED_DEVICEMAP | OBJ_DONT_REPARSE;
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr std::size_t kMaxName = 255;  // units in one name on an NTFS volume

struct Request {
  DWORD rights;
  ULONG share;
  ULONG options;
  ULONG attributes;
  bool AnyCase() const { return attributes & OBJ_CASE_INSENSITIVE; }
  bool DontReparse() const { return attributes & OBJ_DONT_REPARSE; }
  bool LinkItself() const { return options & FILE_OPEN_REPARSE_POINT; }
  bool Writes() const { return rights & kWriteRights; }
  int DataFlags() const { return (Writes() ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK; }
};

// What a host open's failure means, for a name on the way or the last one.
NTSTATUS StatusOfErrno(int error, bool last) {
  static const std::pair<int, NTSTATUS> table[] = {
      {EXDEV, STATUS_ACCESS_DENIED},           {ELOOP, STATUS_ACCESS_DENIED},
      {EACCES, STATUS_ACCESS_DENIED},          {EPERM, STATUS_ACCESS_DENIED},
      {EMFILE, STATUS_TOO_MANY_OPENED_FILES},  {ENFILE, STATUS_TOO_MANY_OPENED_FILES},
      {ENOMEM, STATUS_NO_MEMORY},              {ENAMETOOLONG, STATUS_OBJECT_NAME_INVALID},
      {EROFS, STATUS_MEDIA_WRITE_PROTECTED},   {ENOTDIR, STATUS_OBJECT_PATH_NOT_FOUND},
  };
  if (error == ENOENT) return last ? STATUS_OBJECT_NAME_NOT_FOUND : STATUS_OBJECT_PATH_NOT_FOUND;
  for (const auto& [host, status] : table)
    if (host == error) return status;
  return STATUS_UNSUCCESSFUL;
}

// Host opens that answer -errno on failure, as OpenBelow does.
int At(int dir, const char* name, int flags) {
  const int fd = openat(dir, name, flags | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}
int Duplicate(int fd) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return copy >= 0 ? copy : -errno;
}

// Characters no name on the volume holds (':' would name a stream, which the layer has not).
bool IsValidInName(char16_t c) {
  if (c < 0x20) return false;
  switch (c) {
    case u':': case u'|': case u'/': case u'*': case u'?': case u'<': case u'>': case u'"':
      return false;
    default:
      return true;
  }
}

// The names of ObjectName, none for the RootDirectory's object itself.
NTSTATUS SplitName(const UNICODE_STRING* name, std::vector<std::u16string>& parts) {
  if (!name || (name->Length & 1) || name->Length > name->MaximumLength || (name->Length && !name->Buffer))
    return STATUS_INVALID_PARAMETER;
  const std::u16string_view text(name->Buffer ? name->Buffer : u"", name->Length / sizeof(WCHAR));
  if (text.empty()) return STATUS_SUCCESS;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(u'\\', start);
    const std::u16string_view part = text.substr(start, end - start);
    if (part.empty() || part == u"." || part == u".." || part.size() > kMaxName) return STATUS_OBJECT_NAME_INVALID;
    for (char16_t c : part)
      if (!IsValidInName(c)) return STATUS_OBJECT_NAME_INVALID;
    parts.emplace_back(part);
    if (end == std::u16string_view::npos) return STATUS_SUCCESS;
    start = end + 1;
  }
}

// The descriptor of the object found, with what it is.
struct Found {
  Fd fd;
  bool link = false;       // a link opened as itself
  bool directory = false;  // a directory, or a link to one
};

// What a link in `dir` leads to, for a link opened as itself: a directory inside the volume?
bool LeadsToDirectory(int root, int dir, const std::string& host) {
  const Fd target(FollowFrom(root, dir, host));
  struct stat info;
  return target && fstat(target.Get(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens the followed object for what the request does with it.
NTSTATUS OpenFollowed(const Fd& target, const Request& request, Found& found) {
  struct stat info;
  if (fstat(target.Get(), &info) != 0) return StatusOfErrno(errno, true);
  if (S_ISDIR(info.st_mode)) {
    found.fd = Fd(At(target.Get(), ".", O_RDONLY | O_DIRECTORY));
    found.directory = true;
  } else if (S_ISREG(info.st_mode)) {
    if (request.Writes() && IsReadOnly(info)) return STATUS_ACCESS_DENIED;
    found.fd = Fd(Reopen(target.Get(), request.DataFlags()));
  } else {
    return STATUS_ACCESS_DENIED;  // no file Windows would know
  }
  return found.fd ? STATUS_SUCCESS : StatusOfErrno(-found.fd.Get(), true);
}

// Opens the last name in `dir`, links followed inside the volume unless opened as themselves.
NTSTATUS OpenLast(int root, int dir, const std::u16string& name, const Request& request, Found& found) {
  struct stat own;
  const std::optional<std::string> host = HostNameIn(dir, name, request.AnyCase(), own);
  if (!host) return STATUS_OBJECT_NAME_NOT_FOUND;
  if (S_ISLNK(own.st_mode)) {
    if (request.LinkItself()) {
      found.fd = Fd(At(dir, host->c_str(), O_PATH | O_NOFOLLOW));
      if (!found.fd) return StatusOfErrno(-found.fd.Get(), true);
      found.link = true;
      found.directory = LeadsToDirectory(root, dir, *host);
      return STATUS_SUCCESS;
    }
    if (request.DontReparse()) return STATUS_REPARSE_POINT_ENCOUNTERED;
    const Fd target(FollowFrom(root, dir, *host));
    if (!target) return StatusOfErrno(-target.Get(), true);
    return OpenFollowed(target, request, found);
  }
  if (S_ISDIR(own.st_mode)) {
    found.fd = Fd(At(dir, host->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    found.directory = true;
  } else if (S_ISREG(own.st_mode)) {
    // Refused before the host opens it for writing.
    if (request.Writes() && IsReadOnly(own)) return STATUS_ACCESS_DENIED;
    found.fd = Fd(At(dir, host->c_str(), request.DataFlags() | O_NOFOLLOW));
  } else {
    return STATUS_ACCESS_DENIED;
  }
  return found.fd ? STATUS_SUCCESS : StatusOfErrno(-found.fd.Get(), true);
}

// Finds the names in turn from the RootDirectory's directory and opens the last.
NTSTATUS Reach(const OpenFile& parent, const std::vector<std::u16string>& names, const Request& request,
               Found& found) {
  if (!parent.directory || parent.link) return STATUS_INVALID_PARAMETER;
  const int root = parent.root.Get();
  Fd held;
  int dir = parent.fd.Get();
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    struct stat own;
    const std::optional<std::string> host = HostNameIn(dir, names[i], request.AnyCase(), own);
    if (!host) return STATUS_OBJECT_PATH_NOT_FOUND;
    // Held open to be read: a case variant of the next name is found in its listing.
    Fd next;
    if (S_ISLNK(own.st_mode)) {
      if (request.DontReparse()) return STATUS_REPARSE_POINT_ENCOUNTERED;
      const Fd target(FollowFrom(root, dir, *host));
      if (!target) return StatusOfErrno(-target.Get(), false);
      next = Fd(At(target.Get(), ".", O_RDONLY | O_DIRECTORY));
    } else if (S_ISDIR(own.st_mode)) {
      next = Fd(At(dir, host->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    } else {
      return STATUS_OBJECT_PATH_NOT_FOUND;
    }
    if (!next) return StatusOfErrno(-next.Get(), false);
    held = std::move(next);
    dir = held.Get();
  }
  return OpenLast(root, dir, names.back(), request, found);
}

// The RootDirectory's object opened once more, as what it is.
NTSTATUS ReachAgain(const OpenFile& parent, const Request& request, Found& found) {
  found.link = parent.link;
  found.directory = parent.directory;
  if (parent.link)
    found.fd = Fd(Duplicate(parent.fd.Get()));
  else if (parent.directory)
    found.fd = Fd(At(parent.fd.Get(), ".", O_RDONLY | O_DIRECTORY));
  else
    found.fd = Fd(Reopen(parent.fd.Get(), request.DataFlags()));
  return found.fd ? STATUS_SUCCESS : StatusOfErrno(-found.fd.Get(), true);
}

// What refuses the object found, then the handle on it.
NTSTATUS Finish(const OpenFile& parent, Found found, bool again, const Request& request, HANDLE& handle) {
  auto file = std::make_unique<OpenFile>();
  if (fstat(found.fd.Get(), &file->opened) != 0) return StatusOfErrno(errno, true);
  if ((request.options & FILE_DIRECTORY_FILE) && !found.directory) return STATUS_NOT_A_DIRECTORY;
  if ((request.options & FILE_NON_DIRECTORY_FILE) && found.directory) return STATUS_FILE_IS_A_DIRECTORY;
  if (DeletePending(file->opened)) return STATUS_DELETE_PENDING;
  if (request.Writes() && !found.directory && IsReadOnly(file->opened)) return STATUS_ACCESS_DENIED;
  file->link = found.link;
  file->directory = found.directory;
  file->data = !found.link && !found.directory;
  file->volume_root = again && parent.volume_root;
  file->rights = request.rights;
  file->fd = std::move(found.fd);
  if (file->data && HoldShareAccess(file->fd.Get(), request.rights, request.share)) return STATUS_SHARING_VIOLATION;
  file->root = Fd(Duplicate(parent.root.Get()));
  if (!file->root) return StatusOfErrno(-file->root.Get(), true);
  file->root_host = parent.root_host;
  file->volume = parent.volume;
  handle = AddFileHandle(std::move(file));
  return STATUS_SUCCESS;
}

NTSTATUS Open(PHANDLE handle, ACCESS_MASK access, const OBJECT_ATTRIBUTES* attributes, PIO_STATUS_BLOCK io,
              ULONG share, ULONG options) {
  if (!handle || !io) return STATUS_ACCESS_VIOLATION;
  if (!attributes || attributes->Length != sizeof(OBJECT_ATTRIBUTES)) return STATUS_INVALID_PARAMETER;
  if ((attributes->Attributes & ~kKnownAttributes) || (options & ~(kTakenOptions | kUnmodelledOptions)))
    return STATUS_INVALID_PARAMETER;
  if (options & kUnmodelledOptions) return STATUS_NOT_SUPPORTED;
  if ((options & FILE_DIRECTORY_FILE) && (options & FILE_NON_DIRECTORY_FILE)) return STATUS_INVALID_PARAMETER;
  std::vector<std::u16string> names;
  if (NTSTATUS status = SplitName(attributes->ObjectName, names)) return status;
  // Absolute NT names are not modelled: every open here is relative to a handle.
  if (!attributes->RootDirectory) return STATUS_NOT_SUPPORTED;
  const std::shared_ptr<OpenFile> parent = FindFileHandle(attributes->RootDirectory);
  if (!parent) return STATUS_INVALID_HANDLE;
  const Request request{FileRights(access), share, options, attributes->Attributes};
  Found found;
  const bool again = names.empty();
  if (NTSTATUS status = again ? ReachAgain(*parent, request, found) : Reach(*parent, names, request, found))
    return status;
  HANDLE opened = nullptr;
  if (NTSTATUS status = Finish(*parent, std::move(found), again, request, opened)) return status;
  *handle = opened;
  io->Status = STATUS_SUCCESS;
  io->Information = FILE_OPENED;
  return STATUS_SUCCESS;
}

// The object attributes in the trace: {root, "name", attributes}.
std::string AttributesText(const OBJECT_ATTRIBUTES* attributes) {
  if (!attributes) return "NULL";
  const UNICODE_STRING* name = attributes->ObjectName;
  const std::string text =
      !name ? "NULL" : CountedArg(name->Buffer ? name->Buffer : u"", name->Buffer ? name->Length / 2 : 0);
  return "{" + HandleText(attributes->RootDirectory) + ", " + text + ", " + Arg(Hex{attributes->Attributes}) + "}";
}

}  // namespace

extern "C" NTSTATUS NTAPI NtOpenFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                     PIO_STATUS_BLOCK ioStatus, ULONG share, ULONG options) {
  if (auto fault = Enter("NtOpenFile", PointerShown(handle), Hex{access},
                         Deferred{[attributes] { return AttributesText(attributes); }}, PointerShown(ioStatus),
                         Hex{share}, Hex{options}))
    return StatusFault(*fault);
  return GuardedStatus([&] { return Open(handle, access, attributes, ioStatus, share, options); });
}
