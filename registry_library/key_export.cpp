// Saving a key with its whole sub-tree to a hive file. The save needs the backup
// privilege enabled in the process token; it is enabled for the save when it is not
// already, and then disabled again, so the token ends as it was found. The privilege is
// the process's, not the thread's: other threads see it enabled meanwhile.
#include "entry_frame.h"
#include "narrow_arguments.h"
#include "owned_handles.h"
#include "privilege.h"

namespace KPWinRegistry {
namespace {

constexpr WCHAR kBackupPrivilege[] = KPW("SeBackupPrivilege");

LONG ExportKey(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security) {
  // Refused before the token or the file system is touched, with a code a caller can
  // tell from success.
  if (!key) return ERROR_INVALID_HANDLE;
  if (!file) return ERROR_INVALID_PARAMETER;

  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened)) return GetLastError();
  UniqueToken token(opened);

  LUID backup{};
  if (!LookupPrivilegeValueW(nullptr, kBackupPrivilege, &backup)) return GetLastError();
  bool enabled = false;
  if (DWORD error = IsPrivilegeEnabled(token.get(), backup, enabled)) return error;
  const bool enable_here = !enabled;
  if (enable_here) {
    // A token without the privilege reports ERROR_NOT_ALL_ASSIGNED; nothing is saved then.
    if (DWORD error = AdjustPrivilege(token.get(), backup, true)) return error;
  }

  const LONG result = RegSaveKeyExW(key, file, security, REG_LATEST_FORMAT);
  // Only the call that enabled the privilege disables it; how that goes is not reported.
  if (enable_here) SetPrivilege(token.get(), kBackupPrivilege, false);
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
