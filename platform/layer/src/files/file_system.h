// The layer's file system: Win32 paths parsed into a volume and its names, and the host
// directories behind the volumes, reached without ever leaving them.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"
#include "ordinal_case.h"

namespace w32layer::files {

// Runs the work of an exported call, which answers 0 or a Win32 error. No exception
// leaves the layer: a failure to obtain memory becomes ERROR_NOT_ENOUGH_MEMORY.
template <class Work>
DWORD Guarded(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// --- Win32 paths -------------------------------------------------------------------------

// What a path is parsed for: the last component of a search may hold wildcards, and a new
// directory has a shorter limit for ordinary paths (room for an 8.3 name below it). An
// item of the shell's list is a search without the limit: the shell checks lengths itself.
enum class PathUse { Object, Search, NewDirectory, ShellItem };

// A parsed path: the volume (a drive or a network share) and the names below its root.
struct WinPath {
  bool on_share = false;
  char16_t drive = 0;             // 'A'..'Z' when !on_share
  std::u16string server, share;   // when on_share
  std::vector<std::u16string> names;
  bool trailing_separator = false;  // the text ended in a separator
  bool verbatim = false;            // "\\?\" form: taken literally

  // The ordinary absolute form: "C:\a\b", "\\server\share\a", with the trailing
  // separator when the text had one (a root always has its own).
  std::u16string Text() const;
};

// Parses a Win32 path the way Windows does; relative forms are made absolute against the
// current directory. Returns 0 or the error that Windows gives for the text.
DWORD ParsePath(const WCHAR* text, PathUse use, WinPath& out);

// The current directory, always an ordinary absolute path such as "C:\" or "C:\a".
std::u16string CurrentDirectoryText();
void SetCurrentDirectoryText(std::u16string text);

// --- reserved device names (see device_names.cpp) ---------------------------------------

enum class Device { None, Null, Console, Port };
// What a call does with the path: each has its own answer for a device.
enum class DeviceUse { Attributes, Open, CreateDirectory, Change, CopySource, CopyTarget, Move };
// The device a name denotes ("nul.txt": the null device), or None.
Device DeviceNamed(std::u16string_view name);
// The device a parsed path names, or None: only ordinary drive paths name devices.
Device DeviceOf(const WinPath& path);
// For a path that names a device: 0 where the call goes on with the device, else its
// error (3 when the directory before the name is missing). Nothing for other paths.
std::optional<DWORD> DeviceCall(const WinPath& path, DeviceUse use);

// --- names --------------------------------------------------------------------------------

// Windows compares names without case, one UTF-16 unit at a time.
inline char16_t FoldCase(char16_t unit) { return detail::OrdinalUpperCase(unit); }
bool SameName(std::u16string_view a, std::u16string_view b);
// The folded form, for ordering names as an NTFS directory lists them.
std::u16string FoldedName(std::u16string_view name);
// '*', '?' and the DOS wildcards '<', '>' and '"'.
bool IsWildcard(char16_t unit);
bool HasWildcard(std::u16string_view name);
// The DOS form FindFirstFileW gives a caller's pattern, and matching by it; the dot
// entries are matched by their own rule (see find_pattern.cpp).
std::u16string DosExpression(std::u16string_view pattern);
bool MatchesExpression(std::u16string_view expression, std::u16string_view name);
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

// --- the host behind the volumes ---------------------------------------------------------

// An owned host file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The Win32 error for a host errno value.
DWORD ErrorFromErrno(int error);

// Opens `relative` (host names joined by '/', "" for the root itself) below the volume
// root `root`; symbolic links are followed only while they stay below the root. Returns
// the descriptor, or -errno (-EXDEV for a way out of the volume).
int OpenBelow(int root, const std::string& relative, int flags, mode_t mode = 0);
// The same, a component at a time with O_NOFOLLOW, each link read and followed here:
// what OpenBelow does where the kernel has no openat2.
int WalkBelow(int root, const std::string& relative, int flags, mode_t mode);

// Opens `relative` below `root` for its path alone (O_PATH), as spelled: -ELOOP for a
// link anywhere on the way or in the last name, -ENOSYS where openat2 is not used (no
// kernel support, or the walk forced). The descriptor, or -errno.
int OpenExactBelow(int root, const std::string& relative);

// As many links as the kernel follows in one lookup.
inline constexpr int kMostLinksFollowed = 40;
// The target of the link opened as `link` (O_PATH | O_NOFOLLOW); 0 or -errno.
int ReadLinkTarget(int link, std::string& target);
// Puts the components of `path` (joined by '/') in front of `rest`, in order.
void PushComponents(std::deque<std::string>& rest, const std::string& path);

// Opens `name` in the directory `dir` for its path alone (O_PATH), a link followed with
// the links its target leads through, never above the volume root `root`: what OpenBelow
// does for a path, from a directory held open. The descriptor, or -errno (-EXDEV for a
// way out of the volume, -ENOENT for a dangling link).
int FollowFrom(int root, int dir, const std::string& name);
// The object of a descriptor opened once more with `flags` (an open of its own, also of an
// O_PATH descriptor), through the kernel's name of the descriptor. The descriptor or -errno.
int Reopen(int fd, int flags);

// Opens the directory reached from `base` through `names`, every one a directory and
// none a link; the last with `flags` (O_DIRECTORY and O_NOFOLLOW added). Only two
// descriptors are open at a time, whatever the depth. The descriptor, or -errno.
int OpenDirectoryWay(int base, const std::vector<std::string>& names, int flags);

// The host directory of a path's volume, opened; 0 or the Win32 error (3 for a drive
// without a directory, 53 and 67 for unknown servers and shares).
DWORD OpenVolume(const WinPath& path, Fd& root);
// The host directory of a drive, opened once and kept until a drive mapping changes, for
// calls that only look and that take the full way whenever it does not find an entry (a
// directory removed and made anew behind the layer's back finds nothing). Null for a
// drive without a directory.
struct KeptRoot {
  Fd fd;
  std::string directory;  // its host path
};
std::shared_ptr<const KeptRoot> KeptDriveRoot(char16_t drive);

// What a path names on the host. All names but the last must be directories; the last
// may be missing. Names are matched without case; an existing entry keeps its spelling.
struct Target {
  Fd root;
  bool volume_root = false;   // the path names the root of its volume
  bool drive_root = false;    // ... and that volume is a drive
  std::string parent;         // the directory holding the entry, relative to the root
  std::string name;           // the entry's host name: as found, or the new name
  bool exists = false;
  bool link = false;          // the entry is a host symbolic link
  DWORD link_error = 0;       // a symbolic link that leads nowhere (2) or out of the volume (5)
  struct stat info {};        // of the entry, links followed; of the link when link_error

  std::string Relative() const;
  // What the entry leads to, a link followed.
  bool IsDirectory() const { return exists && !link_error && S_ISDIR(info.st_mode); }
  // What Windows takes the entry itself for: a link to a directory is a directory link.
  bool IsFileEntry() const { return exists && !volume_root && !IsDirectory(); }
};
// Returns 0 or the Win32 error: 3 when a directory on the way is missing or is a file,
// 5 when the way leads out of the volume.
DWORD Locate(const WinPath& path, Target& out);
// Parses the source and the target of a copy or move and finds the source, which must
// exist (2) and be no device (`use`: what the call does with it); 0 or the error.
DWORD LocateSource(LPCWSTR source, LPCWSTR target, DeviceUse use, WinPath& source_path, WinPath& target_path,
                   Target& found);

// The host name of `name` in the directory `dir`, matched without case (an exact match
// first, then the first match in byte order of the host names).
std::optional<std::string> FindHostName(int dir, std::u16string_view name);
// The same, matched exactly unless `any_case`; `own` gets the entry's status, a link not
// followed.
std::optional<std::string> HostNameIn(int dir, std::u16string_view name, bool any_case, struct stat& own);

// --- what all handles of one object share (see file_nodes.cpp) --------------------------

// A handle of the object with this status is opened, or closed. Closing answers true when
// it was the object's last handle and its deletion is pending: the caller removes it.
void AttachHandle(const struct stat& object);
bool DetachHandle(const struct stat& object);
// Classic deletion, set or cleared: the entry goes with the object's last handle.
void SetDeletePending(const struct stat& object, bool pending);
// The entry went at once (POSIX semantics); the handles still open stay on the object.
void SetUnlinked(const struct stat& object);
// Whether the object's deletion is pending or done while handles of it are open; new
// opens are refused then. One atomic load while no deletion is pending anywhere.
bool DeletePending(const struct stat& object);
bool AnyDeletePending();

// --- share modes (see share_access.cpp) --------------------------------------------------

// Holds the rights and the sharing of an open on its descriptor, for as long as it is
// open: 0, or ERROR_SHARING_VIOLATION when another open conflicts.
DWORD HoldShareAccess(int fd, DWORD rights, DWORD share);
// Whether a call that opens `name` in `dir` for a moment with these rights and sharing
// (DeleteFileW, a move, a copy's target) would meet a conflicting open: 0 or 32.
DWORD CheckShareAccess(int dir, const std::string& name, DWORD rights, DWORD share);
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// --- symbolic links ----------------------------------------------------------------------

// A host symbolic link as Windows shows a symbolic link: a reparse point, a directory when
// it leads to one inside the volume, else an archived file (also when dangling or leading
// out of the volume: a host link does not tell what it was made for).
DWORD LinkAttributes(bool to_directory);
// The attributes of the entry a located path names, a link shown as itself.
DWORD EntryAttributes(const Target& target);
// True when `name` in `dir` is a host symbolic link; `info` then holds its own status.
bool IsLinkAt(int dir, const std::string& name, struct stat* info = nullptr);

// Attributes as Windows reports them. `info` is the entry's host status.
DWORD AttributesOf(int root, const std::string& relative, const struct stat& info,
                   bool drive_root);
// The same from the status and the stored attributes (nothing: none are stored).
DWORD AttributesFrom(const struct stat& info, std::optional<DWORD> stored);
// The attributes of an existing entry found in a few host calls: a drive path whose
// names are spelled as on the host, with no link on the way nor in the last name.
// Nothing for every other path, which the full walk answers.
std::optional<DWORD> QuickAttributes(const WinPath& path);
// Stores the settable attributes; 0 or the Win32 error.
DWORD StoreAttributes(int root, const std::string& relative, DWORD attributes);
// The same on an open file or directory (a descriptor that is no O_PATH one; -1 when
// there is none: then the defaults, and no change).
DWORD AttributesOfOpen(int fd, const struct stat& info);
DWORD StoreAttributesOpen(int fd, const struct stat& info, DWORD attributes);
DWORD DriveRootAttributes();
bool IsReadOnly(const struct stat& info);

// An entry of a directory met in a tree walk; `directory` is of the entry itself, a link
// not followed.
struct TreeEntry {
  std::string name;
  bool directory;
};
// Visits the directory `name` in `parent` and every directory below it, depth first and
// never through a link, without keeping a descriptor from one level to the next: each
// directory is opened again from `parent` by its names. `visit` sees each directory
// open, with its names from `name` down and its entries; `leave` runs when everything
// below a directory was visited, with its parent open. Either may stop the walk with an
// error; 0 or that error.
using TreeVisit = std::function<DWORD(int dir, const std::vector<std::string>& way, const std::vector<TreeEntry>& entries)>;
using TreeLeave = std::function<DWORD(int parent, const std::string& name)>;
DWORD WalkTree(int parent, const std::string& name, const TreeVisit& visit, const TreeLeave& leave);

// Deletes a host entry with everything below it, without following symbolic links (a
// link is removed, never what it points to). 0 or the Win32 error.
DWORD RemoveTree(int parent, const std::string& name);

// The entries of a host directory, without "." and "..".
std::vector<std::string> ListDirectory(int dir);
// The same one by one, each name valid only during its visit.
void ForEachDirectoryName(int dir, const std::function<void(std::string_view)>& visit);

// 100-nanosecond intervals since 1601, as a FILETIME holds them.
FILETIME FileTimeOf(const struct timespec& time);

// --- the shell ---------------------------------------------------------------------------

// Asks the shell's confirmation of a deletion: true for yes. Counted.
bool AskDeleteConfirmation();

}  // namespace w32layer::files
