// Deleting keys and values: every sub-key of a key, one value, or one key with its tree.
#include "entry_frame.h"
#include "key_names.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "predefined_keys.h"
#include "subkey_deletion.h"

namespace KPWinRegistry {
namespace {

// The empty sub-key name is the system's name for the key itself; a null one is refused.
constexpr WCHAR kItself[] = {0};

// The target of a tree deletion is opened for DELETE besides what the walk needs, so that
// a key which may not be deleted is refused before anything below it goes.
constexpr REGSAM kTreeTargetAccess = kDeleteAccess | DELETE;

// The names a key path holds, its empty ones (from leading, doubled or trailing
// backslashes) not counted: however a system reads such a path, it reaches no further.
unsigned NamesIn(LPCWSTR path) {
  unsigned names = 0;
  for (LPCWSTR at = path; *at; ++at)
    if (*at != '\\' && (at == path || at[-1] == '\\')) ++names;
  return names;
}

// Keys the system never deletes, named as the deletion would name them: a predefined
// root itself, and the hives mounted directly below HKEY_LOCAL_MACHINE and HKEY_USERS.
// Refusing them here keeps their trees from being emptied by a deletion that then fails.
bool IsNeverDeleted(HKEY key, LPCWSTR victim) {
  const unsigned names = NamesIn(victim);
  if (names == 0) return IsPredefinedKey(key);
  return names == 1 && (IsPredefinedKey(key, HKEY_LOCAL_MACHINE) || IsPredefinedKey(key, HKEY_USERS));
}

// Whether the opened target may be emptied and deleted, judged by the key it really is,
// told by its full system name: not a root or a hive root, however the caller's key and
// name reached it (a handle of the caller's to one, a link that leads to one), and not a
// key whose name cannot be read. The system refuses to delete a hive root too, but only
// after its whole tree is gone.
bool MayDeleteTreeOf(HKEY target) {
  const std::optional<KeyName> name = FullKeyName(target);
  return name && !IsHiveRoot(*name);
}

bool DeleteTree(HKEY key, LPCWSTR subkey) {
  LPCWSTR victim = subkey ? subkey : kItself;
  // The names alone tell most roots: no system call is made for them.
  if (!key || IsNeverDeleted(key, victim)) return false;
  {
    // Opened from the caller's key by the name the deletion will use: what refuses
    // DELETE here refuses the deletion too.
    TargetKey target = OpenTarget(key, victim, kTreeTargetAccess);
    if (!target || !MayDeleteTreeOf(target.get()) || !DeleteAllSubKeys(target.get())) return false;
  }  // the target's handle is closed before its key is deleted
  return RegDeleteKeyW(key, victim) == ERROR_SUCCESS;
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
  return FlagEntry<CRegW>([&] { return DeleteAllSubKeys(key); });
}

Flag KPREG_DeleteSubKeysA(HKEY key) {
  return FlagEntry<CRegA>([&] { return DeleteAllSubKeys(key); });
}

Flag KPREG_DeletelKeyW(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  return FlagEntry<CRegW>([&] { return DeleteValueOrTree(key, subkey, value); });
}

Flag KPREG_DeletelKeyA(HKEY key, LPCSTR subkey, LPCSTR value) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return DeleteValueOrTree(key, s, v); });
  });
}

}  // extern "C"
