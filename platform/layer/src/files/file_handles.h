// File handles: what CreateFileW opened, kept in a table of kernel handles, and what the
// calls on a handle share.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file_system.h"

namespace w32layer::files {

// A listing through a directory handle: the names read when it began (or began again),
// in the order it hands them out, and the next one.
struct DirectoryCursor {
  std::mutex mutex;
  bool begun = false;
  std::vector<std::string> names;
  std::size_t next = 0;
};

// One open file or directory. Everything but the listing is fixed at the open; the
// deletion mark is the object's, shared by all its handles (file_nodes.cpp).
struct OpenFile {
  Fd fd;               // the object itself, held open: its identity whatever its name
  bool data = false;   // fd reads and writes (else O_PATH, or a directory)
  Fd root;             // the volume's host directory
  std::string root_host;  // ... and its host path, to find the entry below it
  WinPath volume;      // the volume's drive or server and share; no names
  DWORD rights = 0;    // the access granted, generic rights mapped
  bool directory = false;
  bool link = false;         // a symbolic link opened as itself
  bool volume_root = false;  // the root of its volume
  struct stat opened {};     // the status at the open: the object's identity
  DirectoryCursor cursor;    // of a directory handle's listing
};

// The rights a handle gets for the desired access, generic rights mapped.
DWORD FileRights(DWORD desired);

// Hands out a new kernel handle for an opened file, counted among its object's handles.
HANDLE AddFileHandle(std::unique_ptr<OpenFile> file);
// The open file behind a handle, or null when it is no file handle.
std::shared_ptr<OpenFile> FindFileHandle(HANDLE handle);
// Runs the work of a call on the open file behind a handle (ERROR_INVALID_HANDLE when
// there is none) and reports its result the way BOOL calls do.
template <class Work>
BOOL OnFileHandle(HANDLE handle, Work&& work) noexcept {
  const std::shared_ptr<OpenFile> file = FindFileHandle(handle);
  if (!file) return detail::FailWith(ERROR_INVALID_HANDLE);
  if (DWORD error = Guarded([&] { return work(*file); })) return detail::FailWith(error);
  return TRUE;
}

// Closes a file handle: false when it is none. The object's last handle removes its entry
// when its deletion is pending.
bool CloseFileHandle(HANDLE handle);

// Removes the entry of the object the handle refers to, where it is now, if its name
// still holds that object (a replacement stays); 0 or the error (145 for a directory
// filled meanwhile).
DWORD DeleteEntry(const OpenFile& file);

// The host path a descriptor refers to, as the kernel names it.
std::optional<std::string> HostPathOf(int fd);

// Where the object is now, below its volume root, with the host's '/' ("" for the root
// itself); 0, or 2 when it is gone or no longer below the root.
DWORD PlaceOf(const OpenFile& file, std::string& relative);

// The object's path below its volume, as "\dir\name" ("\" for the root); 0 or 2.
DWORD PathOnVolume(const OpenFile& file, std::u16string& path);

// The NT name of the object, \Device\HarddiskVolume<n>\dir\name or
// \Device\Mup\server\share\dir\name; 0 or 2.
DWORD NtNameOf(const OpenFile& file, std::u16string& name);

// The listing classes of GetFileInformationByHandleEx on a directory handle; 0 or the error.
DWORD ListThroughHandle(OpenFile& file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID out, DWORD bytes);
bool IsListingClass(FILE_INFO_BY_HANDLE_CLASS kind);

// The serial of the volume the object lies on, as its host file system or mount (or a
// SecondVolume) gives it; the low 32 bits are GetFileInformationByHandle's.
ULONGLONG VolumeSerialOf(const OpenFile& file);
// FileIdInfo: the serial and the inode; 0 or the error.
DWORD QueryFileId(const OpenFile& file, LPVOID out, DWORD bytes);

// FileDispositionInfo and FileDispositionInfoEx; 0 or the error.
DWORD ChangeDisposition(OpenFile& file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID in, DWORD bytes);

// The attributes of what the handle refers to, a link shown as itself.
DWORD AttributesOfHandle(const OpenFile& file, const struct stat& info);

// A handle in the trace, as the kernel's other handles are shown.
std::string HandleText(HANDLE handle);
inline auto HandleArg(HANDLE handle) { return detail::Deferred{[handle] { return HandleText(handle); }}; }

}  // namespace w32layer::files
