// Saving a key with its whole sub-tree to a new hive file. The save needs the backup
// privilege enabled in the process token; the exports of the process hold it enabled
// together while any of them saves, and the last one puts back the state it was found
// in. The privilege is the process's, not the thread's: other threads see it enabled
// meanwhile.
#include "entry_frame.h"
#include "failure_error.h"
#include "narrow_arguments.h"
#include "owned_handles.h"
#include "privilege_hold.h"
#include "save_file.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// The file is written whole under a name of its own beside the caller's, then given the
// caller's name in one step that never replaces a file: a failed save leaves nothing
// under that name, and of two exports to one name only one gets it (the other 183).
LONG SaveToNewFile(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security) {
  // Refused early when the name is taken: nothing is saved in vain. The step that
  // decides is the rename.
  if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) return ERROR_ALREADY_EXISTS;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return static_cast<LONG>(AsFailure(error));
  std::optional<SaveFile> work;
  if (const LONG found = SaveFile::Beside(file, work)) return found;
  if (const LONG saved = RegSaveKeyExW(key, work->Name(), security, REG_LATEST_FORMAT)) return saved;
  return work->MoveTo(file);
}

LONG ExportKey(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security) {
  // Refused before the token or the file system is touched, with a code a caller can
  // tell from success.
  if (!key) return ERROR_INVALID_HANDLE;
  if (!file || !IsReadableOrNull(file)) return ERROR_INVALID_PARAMETER;

  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
    return static_cast<LONG>(FailureError());
  UniqueToken token(opened);
  BackupPrivilegeHold hold;  // left before the token is closed
  // A token without the privilege reports ERROR_NOT_ALL_ASSIGNED; nothing is saved then.
  if (DWORD error = hold.Join(token.get())) return static_cast<LONG>(error);
  const LONG result = SaveToNewFile(key, file, security);
  // A privilege that stays enabled is reported, whatever the save did: a file that was
  // written stays all the same.
  if (DWORD error = hold.Leave()) return static_cast<LONG>(error);
  return result;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

extern "C" {

LONG KPREG_ExportKeyW(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security) {
  return CodeEntry<CRegW>([&] { return ExportKey(key, file, security); });
}

LONG KPREG_ExportKeyA(HKEY key, LPCSTR file, LPSECURITY_ATTRIBUTES security) {
  return CodeEntry<CRegA>([&]() -> LONG {
    NarrowArgument wide_file(file);
    if (!wide_file) return ERROR_INVALID_PARAMETER;
    return ExportKey(key, wide_file.get(), security);
  });
}

}  // extern "C"
