// Copying a file: contents, last write time and attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// Copies in chunks of 64 KiB; a fault injected at "CopyFileW.write" fails the nth chunk
// before it is written, as a full disk would, with the chunks before it in place.
DWORD CopyContents(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrorFromErrno(errno);
    if (got == 0) return 0;
    if (auto fault = TakeFaultPoint("CopyFileW.write")) return *fault;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return ErrorFromErrno(errno);
      done += put;
    }
  }
}

DWORD Copy(LPCWSTR existingFileName, LPCWSTR newFileName, bool failIfExists) {
  WinPath from_path, to_path;
  Target from;
  if (DWORD error = LocateSource(existingFileName, newFileName, DeviceUse::CopySource, from_path, to_path, from))
    return error;
  if (from.link_error) return from.link_error;
  if (from.volume_root || from.IsDirectory()) return ERROR_ACCESS_DENIED;
  if (from_path.trailing_separator) return ERROR_INVALID_NAME;
  // Onto the null device the data are discarded: nothing to write.
  if (auto answer = DeviceCall(to_path, DeviceUse::CopyTarget)) return *answer;

  Target to;
  if (DWORD error = Locate(to_path, to)) return error;
  if (to.exists) {
    if (failIfExists) return ERROR_FILE_EXISTS;
    if (to.volume_root || to.IsDirectory() || to.link_error) return ERROR_ACCESS_DENIED;
    // An existing target that is read-only or hidden is not overwritten.
    const DWORD attributes = AttributesOf(to.root.Get(), to.Relative(), to.info, false);
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) return ERROR_ACCESS_DENIED;
    // Windows holds the source open for reading while it opens the target for writing.
    if (to.info.st_dev == from.info.st_dev && to.info.st_ino == from.info.st_ino)
      return ERROR_SHARING_VIOLATION;
    // ... and opens the existing target for writing: an open that does not share writing
    // keeps it (one that does, a reader's too, lets the copy in, as under Wine).
    const Fd parent(OpenBelow(to.root.Get(), to.parent, O_RDONLY | O_DIRECTORY));
    if (parent && !to.link)
      if (DWORD error = CheckShareAccess(parent.Get(), to.name, FILE_WRITE_DATA, kShareAll)) return error;
  }
  if (to_path.trailing_separator) return ERROR_INVALID_NAME;

  const Fd in(OpenBelow(from.root.Get(), from.Relative(), O_RDONLY | O_NOCTTY));
  if (!in) return ErrorFromErrno(-in.Get());
  // The source is read sharing everything: only an open that denies reading keeps it.
  if (DWORD error = HoldShareAccess(in.Get(), FILE_READ_DATA, kShareAll)) return error;
  // O_EXCL makes a refused copy safe against a target that appears meanwhile.
  const int create = O_WRONLY | O_CREAT | O_NOCTTY | (failIfExists ? O_EXCL : O_TRUNC);
  const Fd out(OpenBelow(to.root.Get(), to.Relative(), create, 0666));
  if (!out) return -out.Get() == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(-out.Get());

  if (DWORD error = CopyContents(in.Get(), out.Get())) {
    // A new target that could not be completed does not stay behind; an existing one was
    // already cut short and keeps what was written, as on Windows.
    if (!to.exists) {
      const Fd parent(OpenBelow(to.root.Get(), to.parent, O_RDONLY | O_DIRECTORY));
      if (parent) unlinkat(parent.Get(), to.name.c_str(), 0);
    }
    return error;
  }
  const struct timespec times[2] = {{0, UTIME_NOW}, from.info.st_mtim};
  futimens(out.Get(), times);
  // The new file has the attributes of the existing one.
  const DWORD attributes = AttributesOf(from.root.Get(), from.Relative(), from.info, false);
  const DWORD stored = StoreAttributes(to.root.Get(), to.Relative(), attributes);
  if (stored && stored != ERROR_NOT_SUPPORTED) return stored;
  return 0;
}

}  // namespace

extern "C" BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  if (auto fault = Enter("CopyFileW", existingFileName, newFileName, failIfExists)) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return Copy(existingFileName, newFileName, failIfExists != 0); }))
    return FailWith(error);
  SetLastError(ERROR_SUCCESS);  // as Windows leaves it after a copy
  return TRUE;
}
