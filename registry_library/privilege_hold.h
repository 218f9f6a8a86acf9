// The backup privilege held enabled, process-wide, while any export of the library is
// saving. The privilege belongs to the process token, which every thread shares: if each
// export switched it on and off for itself, one export's switching off would pull it from
// under another's save. So the exports of one process share one counted hold: the first
// to join enables the privilege (unless it is enabled already), the last to leave puts
// back the state that the enabling reported.
#pragma once

#include <win32.h>

namespace KPWinRegistry {

class BackupPrivilegeHold {
 public:
  BackupPrivilegeHold() = default;
  ~BackupPrivilegeHold();  // leaves, if still joined; how the restore goes is not told
  BackupPrivilegeHold(const BackupPrivilegeHold&) = delete;
  BackupPrivilegeHold& operator=(const BackupPrivilegeHold&) = delete;

  // Joins through the caller's token (opened for TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY),
  // which must stay open until Leave. Yields 0, or the error that kept the privilege from
  // being enabled (ERROR_NOT_ALL_ASSIGNED when the token does not hold it); not joined then.
  DWORD Join(HANDLE token);
  // Leaves; the last to leave restores the privilege. Yields 0, or the error of the
  // restore, which leaves the privilege enabled.
  DWORD Leave();

 private:
  HANDLE token_ = nullptr;  // set while joined
};

}  // namespace KPWinRegistry
