// Deleting keys and values: every sub-key of a key, one value, or one key with its tree.
#include "deletion_target.h"
#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "predefined_keys.h"
#include "protected_keys.h"
#include "subkey_deletion.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// The named key, opened as itself (a link as the link), judged by its own name and by
// the name of what it leads to, then deleted by its handle: a link as the link, an
// ordinary key with its tree. Everything is refused before anything is deleted. Once
// opened, a key that another party deletes meanwhile counts as deleted.
DWORD DeleteTree(HKEY key, LPCWSTR subkey) {
  DeletionTarget target;
  if (const DWORD error = OpenDeletionTarget(key, subkey, kWalkAccess, target)) return error;
  if (const DWORD error = MayEmptyWhatItLeadsTo(key, target.name)) return error;
  const HKEY opened = target.key.get();
  bool link = false;
  DWORD error = LinkState(opened, link);
  if (error == ERROR_SUCCESS)
    error = link ? target.deleter->Delete(opened) : DeleteKeyWithTree(opened, *target.deleter);
  return error == ERROR_KEY_DELETED ? ERROR_SUCCESS : error;
}

// Every sub-key of the caller's key; refused for a root, a hive root, a key that a root
// stands for, however the handle was obtained.
DWORD DeleteSubKeys(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  if (IsPredefinedKey(key) || !MayEmpty(key)) return kNeverEmptied;
  const std::optional<KeyDeleter> deleter = KeyDeleter::Find();
  if (!deleter) return ERROR_PROC_NOT_FOUND;
  return DeleteAllSubKeys(key, *deleter);
}

DWORD DeleteValueOrTree(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  if (!value) return DeleteTree(key, subkey);
  LONG status = ERROR_SUCCESS;
  TargetKey target = OpenTarget(key, subkey, kDeleteAccess, 0, status);
  if (!target) return static_cast<DWORD>(status);
  return static_cast<DWORD>(RegDeleteValueW(target.get(), value));
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_DeleteSubKeysW(HKEY key) {
  return FlagEntry<CRegW>([&] { return DeleteSubKeys(key); });
}

Flag KPREG_DeleteSubKeysA(HKEY key) {
  return FlagEntry<CRegA>([&] { return DeleteSubKeys(key); });
}

Flag KPREG_DeletelKeyW(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? DeleteValueOrTree(key, subkey, value) : kRefusedArgument; });
}

Flag KPREG_DeletelKeyA(HKEY key, LPCSTR subkey, LPCSTR value) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return DeleteValueOrTree(key, s, v); });
  });
}

}  // extern "C"
