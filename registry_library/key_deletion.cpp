// Deleting keys and values: every sub-key of a key, one value, or one key with its tree.
#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "subkey_deletion.h"

namespace KPWinRegistry {
namespace {

// The empty sub-key name is the system's name for the key itself; a null one is refused.
constexpr WCHAR kItself[] = {0};

bool DeleteValueOrTree(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  LPCWSTR victim = subkey ? subkey : kItself;
  {
    TargetKey target = OpenTarget(key, subkey, kDeleteAccess);
    if (!target) return false;
    if (value) return RegDeleteValueW(target.get(), value) == ERROR_SUCCESS;
    if (!DeleteAllSubKeys(target.get())) return false;
  }  // the target's handle is closed before its key is deleted
  return RegDeleteKeyW(key, victim) == ERROR_SUCCESS;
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
