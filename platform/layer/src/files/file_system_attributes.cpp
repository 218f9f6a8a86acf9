// File attributes. Read-only is the absence of the owner's write permission, so that it
// travels with the file on the host; the layer enforces it itself, since root ignores
// permissions. The other settable attributes live in an extended attribute.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_system.h"
#include "stored_attribute_cache.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

constexpr char kStoredAttributes[] = "user.w32layer.attributes";
constexpr DWORD kStored = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// An NTFS volume's root directory.
constexpr DWORD kDriveRoot = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The four stored bytes, lowest first.
DWORD StoredValue(const unsigned char (&bytes)[4]) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// What an entry without stored attributes has: a file was written since it was made.
DWORD DefaultStored(const struct stat& info) { return S_ISDIR(info.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

// Extended attributes are read through a real descriptor, and only of files and
// directories: opening a device or a pipe could have effects of its own.
Fd OpenForAttributes(int root, const std::string& relative, const struct stat& info) {
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return Fd();
  return Fd(OpenBelow(root, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY));
}

// Finds the existing object a parsed path names: a link in the last name itself,
// or what it leads to. A trailing backslash names a directory; behind a file it is no
// valid name.
enum class LastLink { Itself, Followed };
DWORD LocateExisting(const WinPath& path, LastLink last, Target& target) {
  if (DWORD error = Locate(path, target)) return error;
  if (!target.exists) return ERROR_FILE_NOT_FOUND;
  if (target.link_error && !(target.link && last == LastLink::Itself)) return target.link_error;
  if (path.trailing_separator && !target.IsDirectory()) return ERROR_INVALID_NAME;
  return 0;
}

// Windows opens the last name as itself here: a link is reported, not its target.
DWORD Query(LPCWSTR fileName, DWORD& attributes) {
  WinPath path;
  if (DWORD error = ParsePath(fileName, PathUse::Object, path)) return error;
  if (auto answer = DeviceCall(path, DeviceUse::Attributes)) {
    if (!*answer) attributes = FILE_ATTRIBUTE_ARCHIVE;
    return *answer;
  }
  if (const auto quick = QuickAttributes(path)) {
    attributes = *quick;
    return 0;
  }
  Target target;
  if (DWORD error = LocateExisting(path, LastLink::Itself, target)) return error;
  attributes = EntryAttributes(target);
  return 0;
}

DWORD Attributes(LPCWSTR fileName) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (DWORD error = Guarded([&] { return Query(fileName, attributes); }))
    return FailWith(error), INVALID_FILE_ATTRIBUTES;
  return attributes;
}

DWORD Store(LPCWSTR fileName, DWORD attributes) {
  WinPath path;
  if (DWORD error = ParsePath(fileName, PathUse::Object, path)) return error;
  if (auto answer = DeviceCall(path, DeviceUse::Change)) return *answer;
  Target target;
  // A host link holds no attributes of its own: they go to what it leads to.
  if (DWORD error = LocateExisting(path, LastLink::Followed, target)) return error;
  if (target.drive_root) return ERROR_ACCESS_DENIED;
  return StoreAttributes(target.root.Get(), target.Relative(), attributes);
}

}  // namespace

namespace w32layer::files {

bool IsReadOnly(const struct stat& info) { return !S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR); }

DWORD AttributesOf(int root, const std::string& relative, const struct stat& info, bool drive_root) {
  if (drive_root) return kDriveRoot;
  const Fd fd = OpenForAttributes(root, relative, info);
  return AttributesOfOpen(fd.Get(), info);
}

DWORD AttributesOfOpen(int fd, const struct stat& info) {
  unsigned char bytes[4];
  const bool stored = fd >= 0 && fgetxattr(fd, kStoredAttributes, bytes, sizeof bytes) == sizeof bytes;
  return AttributesFrom(info, stored ? std::optional(StoredValue(bytes)) : std::nullopt);
}

DWORD AttributesFrom(const struct stat& info, std::optional<DWORD> stored) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (IsReadOnly(info)) attributes |= FILE_ATTRIBUTE_READONLY;
  attributes |= stored ? *stored & kStored : DefaultStored(info);
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::optional<DWORD> QuickAttributes(const WinPath& path) {
  if (path.on_share || path.names.empty()) return std::nullopt;
  const auto root = KeptDriveRoot(path.drive);
  if (!root) return std::nullopt;
  std::string relative;
  for (const std::u16string& name : path.names) {
    if (!relative.empty()) relative += '/';
    relative += Utf8(name);
  }
  // Any link on the way, or a name spelled otherwise than on the host, is the full walk's.
  const Fd entry(OpenExactBelow(root->fd.Get(), relative));
  struct stat info;
  if (!entry || fstat(entry.Get(), &info) != 0 || S_ISLNK(info.st_mode)) return std::nullopt;
  // An entry whose deletion is pending is refused on the full way.
  if (DeletePending(info)) return std::nullopt;
  if (path.trailing_separator && !S_ISDIR(info.st_mode)) return std::nullopt;
  // Stored attributes are read only of files and directories (see OpenForAttributes). A
  // descriptor opened for its path alone reads none, so they are read by the host path,
  // just found to hold no link.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return AttributesFrom(info, std::nullopt);
  // Read again only when the file changed since they were last read.
  if (const auto held = HeldStoredAttributes(info)) return AttributesFrom(info, *held);
  const std::string host = root->directory + '/' + relative;
  unsigned char bytes[4];
  const ssize_t got = lgetxattr(host.c_str(), kStoredAttributes, bytes, sizeof bytes);
  if (got < 0 && errno != ENODATA && errno != ENOTSUP) return std::nullopt;
  const StoredBytes stored = got == static_cast<ssize_t>(sizeof bytes) ? StoredBytes(StoredValue(bytes)) : std::nullopt;
  HoldStoredAttributes(info, stored);
  return AttributesFrom(info, stored);
}

DWORD StoreAttributes(int root, const std::string& relative, DWORD attributes) {
  struct stat info;
  {
    const Fd entry(OpenBelow(root, relative, O_PATH));
    if (!entry) return ErrorFromErrno(-entry.Get());
    if (fstat(entry.Get(), &info) != 0) return ErrorFromErrno(errno);
  }
  const Fd fd = OpenForAttributes(root, relative, info);
  return StoreAttributesOpen(fd.Get(), info, attributes);
}

DWORD StoreAttributesOpen(int fd, const struct stat& info, DWORD attributes) {
  if (fd < 0) return ERROR_ACCESS_DENIED;
  // FILE_ATTRIBUTE_NORMAL counts only alone, and then clears everything.
  const DWORD wanted = attributes & (kStored | FILE_ATTRIBUTE_READONLY);
  const DWORD stored = wanted & kStored;
  // The read-only bit first: it holds also where the host keeps no extended attributes.
  const mode_t mode = info.st_mode & 07777;
  const mode_t wanted_mode =
      (wanted & FILE_ATTRIBUTE_READONLY) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  if (wanted_mode != mode && fchmod(fd, wanted_mode) != 0) return ErrorFromErrno(errno);
  if (stored == DefaultStored(info)) {
    if (fremovexattr(fd, kStoredAttributes) != 0 && errno != ENODATA && errno != ENOTSUP)
      return ErrorFromErrno(errno);
  } else {
    const unsigned char bytes[4] = {static_cast<unsigned char>(stored), static_cast<unsigned char>(stored >> 8),
                                    static_cast<unsigned char>(stored >> 16), static_cast<unsigned char>(stored >> 24)};
    if (fsetxattr(fd, kStoredAttributes, bytes, sizeof bytes, 0) != 0) return ErrorFromErrno(errno);
  }
  return 0;
}

DWORD DriveRootAttributes() { return kDriveRoot; }

}  // namespace w32layer::files

extern "C" {

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
  if (auto fault = Enter("GetFileAttributesW", fileName)) return FailWith(*fault), INVALID_FILE_ATTRIBUTES;
  return Attributes(fileName);
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
  if (auto fault = Enter("GetFileAttributesA", fileName)) return FailWith(*fault), INVALID_FILE_ATTRIBUTES;
  if (!fileName) return Attributes(nullptr);
  if (IsLowValue(fileName)) return FailWith(ERROR_NOACCESS), INVALID_FILE_ATTRIBUTES;
  // The narrow forms convert into a buffer of MAX_PATH units, "\\?\" or not.
  const std::size_t length = std::strlen(fileName);
  if (length >= MAX_PATH) return FailWith(ERROR_FILENAME_EXCED_RANGE), INVALID_FILE_ATTRIBUTES;
  WCHAR wide[MAX_PATH];
  for (std::size_t i = 0; i <= length; ++i) wide[i] = AnsiToUnit(static_cast<unsigned char>(fileName[i]));
  return Attributes(wide);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
  if (auto fault = Enter("SetFileAttributesW", fileName, Hex{fileAttributes})) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return Store(fileName, fileAttributes); })) return FailWith(error);
  return TRUE;
}

}  // extern "C"
