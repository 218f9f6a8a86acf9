// Deleting keys and values: every sub-key of a key, one value, or one key with its tree.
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
// ordinary key after its tree. Everything is refused before anything is deleted.
bool DeleteTree(HKEY key, LPCWSTR subkey) {
  LPCWSTR victim = subkey ? subkey : kItself;
  if (!key || IsNeverDeleted(key, victim)) return false;
  const std::optional<KeyDeleter> deleter = KeyDeleter::Find();
  if (!deleter) return false;
  TargetKey target = OpenTarget(key, victim, kWalkAccess, kWalkOptions);
  if (!target || !MayEmpty(target.get()) || !MayEmptyWhatItLeadsTo(key, victim)) return false;
  const std::optional<bool> link = IsLinkKey(target.get());
  if (!link) return false;
  if (!*link && !DeleteAllSubKeys(target.get(), *deleter)) return false;
  return deleter->Delete(target.get());
}

// Every sub-key of the caller's key; refused for a root, a hive root, a key that a root
// stands for, however the handle was obtained.
bool DeleteSubKeys(HKEY key) {
  if (!key || IsPredefinedKey(key) || !MayEmpty(key)) return false;
  const std::optional<KeyDeleter> deleter = KeyDeleter::Find();
  return deleter && DeleteAllSubKeys(key, *deleter);
}

bool DeleteValueOrTree(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  if (!value) return DeleteTree(key, subkey);
  TargetKey target = OpenTarget(key, subkey, kDeleteAccess);
  return target && RegDeleteValueW(target.get(), value) == ERROR_SUCCESS;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width: see entry_frame.h.
extern "C" {

Flag KPREG_DeleteSubKeysW(HKEY key) {
  return FlagEntry<CRegW>([&] { return DeleteSubKeys(key); });
}

Flag KPREG_DeleteSubKeysA(HKEY key) {
  return FlagEntry<CRegA>([&] { return DeleteSubKeys(key); });
}

Flag KPREG_DeletelKeyW(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  return FlagEntry<CRegW>([&] { return AllReadable(subkey, value) && DeleteValueOrTree(key, subkey, value); });
}

Flag KPREG_DeletelKeyA(HKEY key, LPCSTR subkey, LPCSTR value) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return DeleteValueOrTree(key, s, v); });
  });
}

}  // extern "C"
