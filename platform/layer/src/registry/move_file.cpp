// MoveFileExW: a file renamed in one step on the layer's drives. The key export writes
// beside its target and gives the file its name this way.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

constexpr DWORD kModelledFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

bool SameVolume(const WinPath& a, const WinPath& b) {
  if (a.on_share != b.on_share) return false;
  if (!a.on_share) return a.drive == b.drive;
  return SameName(a.server, b.server) && SameName(a.share, b.share);
}

DWORD LocateEntry(LPCWSTR text, WinPath& path, Target& target) {
  if (DWORD error = ParsePath(text, PathUse::Object, path)) return error;
  if (DWORD error = Locate(path, target)) return error;
  return path.trailing_separator ? ERROR_INVALID_NAME : 0;
}

// Renames without replacing: the host refuses an existing name in the same step. A host
// file system without that refusal gets a hard link and the old name's removal, which
// fails the same way (files only).
int RenameNoReplace(int from_dir, const char* from, int to_dir, const char* to) {
  if (renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (linkat(from_dir, from, to_dir, to, 0) != 0) return -1;
  unlinkat(from_dir, from, 0);
  return 0;
}

DWORD Move(LPCWSTR existing, LPCWSTR replacement, DWORD flags) {
  if (!existing || !replacement || (flags & ~kModelledFlags)) return ERROR_INVALID_PARAMETER;
  WinPath from_path, to_path;
  Target from, to;
  if (DWORD error = LocateEntry(existing, from_path, from)) return error;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.volume_root) return ERROR_ACCESS_DENIED;
  if (DWORD error = LocateEntry(replacement, to_path, to)) return error;
  // A copy to another volume is not modelled.
  if (!SameVolume(from_path, to_path)) return ERROR_NOT_SAME_DEVICE;
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  if (to.exists && (!replace || to.volume_root || to.IsDirectory() || IsReadOnly(to.info)))
    return to.exists && !replace ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED;
  const Fd from_dir(OpenBelow(from.root.Get(), from.parent, O_RDONLY | O_DIRECTORY));
  if (!from_dir) return ErrorFromErrno(-from_dir.Get());
  const Fd to_dir(OpenBelow(to.root.Get(), to.parent, O_RDONLY | O_DIRECTORY));
  if (!to_dir) return ErrorFromErrno(-to_dir.Get());
  const int moved = replace ? renameat(from_dir.Get(), from.name.c_str(), to_dir.Get(), to.name.c_str())
                            : RenameNoReplace(from_dir.Get(), from.name.c_str(), to_dir.Get(), to.name.c_str());
  if (moved != 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno);
  return 0;
}

}  // namespace

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (auto fault = Enter("MoveFileExW", existingFileName, newFileName, Hex{flags})) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return Move(existingFileName, newFileName, flags); })) return FailWith(error);
  return TRUE;
}
