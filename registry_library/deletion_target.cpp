#include "deletion_target.h"

#include "key_targets.h"
#include "protected_keys.h"

namespace KPWinRegistry {

DWORD OpenDeletionTarget(HKEY key, LPCWSTR subkey, REGSAM access, DeletionTarget& target) {
  target.name = subkey ? subkey : kItself;
  if (!key) return ERROR_INVALID_HANDLE;
  if (IsNeverDeleted(key, target.name)) return kNeverEmptied;
  target.deleter = KeyDeleter::Find();
  if (!target.deleter) return ERROR_PROC_NOT_FOUND;
  LONG status = ERROR_SUCCESS;
  target.key = OpenTarget(key, target.name, access, kWalkOptions, status);
  if (!target.key) return static_cast<DWORD>(status);
  return MayEmpty(target.key.get()) ? ERROR_SUCCESS : kNeverEmptied;
}

}  // namespace KPWinRegistry
