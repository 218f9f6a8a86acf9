#include "privilege_hold.h"

#include <mutex>

#include "failure_error.h"
#include "privilege.h"

namespace KPWinRegistry {
namespace {

constexpr WCHAR kBackupPrivilege[] = KPW("SeBackupPrivilege");

struct SharedHold {
  std::mutex mutex;
  unsigned members = 0;
  bool restore = false;  // whether the first member enabled the privilege
  TOKEN_PRIVILEGES previous{};
};

SharedHold& Shared() {
  static SharedHold hold;
  return hold;
}

}  // namespace

BackupPrivilegeHold::~BackupPrivilegeHold() {
  try {
    if (token_) Leave();
  } catch (...) {  // a lock that cannot be taken: nothing more can be done here
  }
}

DWORD BackupPrivilegeHold::Join(HANDLE token) {
  SharedHold& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (shared.members == 0) {
    LUID backup{};
    if (!LookupPrivilegeValueW(nullptr, kBackupPrivilege, &backup)) return FailureError();
    bool enabled = false;
    if (DWORD error = IsPrivilegeEnabled(token, backup, enabled)) return error;
    if (!enabled) {
      TOKEN_PRIVILEGES previous{};
      if (DWORD error = AdjustPrivilege(token, backup, true, &previous)) return error;
      // No entry: someone else enabled it meanwhile, and it stays as they left it.
      shared.restore = previous.PrivilegeCount != 0;
      shared.previous = previous;
    }
  }
  ++shared.members;
  token_ = token;
  return ERROR_SUCCESS;
}

DWORD BackupPrivilegeHold::Leave() {
  const HANDLE token = token_;
  token_ = nullptr;
  if (!token) return ERROR_SUCCESS;
  SharedHold& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (--shared.members != 0 || !shared.restore) return ERROR_SUCCESS;
  shared.restore = false;
  return RestorePrivileges(token, shared.previous);
}

}  // namespace KPWinRegistry
