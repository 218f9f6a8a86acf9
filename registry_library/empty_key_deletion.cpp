// Deleting a key only when it is empty: no sub-keys and no values.
//
// The key is opened as itself (REG_OPTION_OPEN_LINK, so a link is the link, which holds
// its SymbolicLinkValue and is never empty), judged by its full system name as the tree
// deletions judge theirs, its values counted on that handle, and deleted through the
// same handle with NtDeleteKey. The system refuses a key that has sub-keys in the
// deletion itself, so a sub-key created meanwhile always stays; the refusal is told as
// ERROR_KEY_HAS_CHILDREN also when that sub-key has gone again since. A value created in
// the key between the count and the deletion goes with the key: the system offers no
// deletion that also refuses values in one step. A writer that must never lose what it
// adds keeps its values in sub-keys of its own, which the system's refusal covers.
#include "deletion_target.h"
#include "entry_frame.h"
#include "narrow_arguments.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

constexpr REGSAM kEmptyDeleteAccess = DELETE | KEY_QUERY_VALUE;

// ERROR_SUCCESS when the key holds neither sub-keys nor values, ERROR_KEY_HAS_CHILDREN
// when it holds either, the system's error when it cannot be told.
DWORD EmptinessOf(HKEY key) {
  DWORD subkeys = 0;
  DWORD values = 0;
  const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                       nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  return subkeys || values ? ERROR_KEY_HAS_CHILDREN : ERROR_SUCCESS;
}

DWORD DeleteKeyIfEmpty(HKEY key, LPCWSTR subkey) {
  DeletionTarget target;
  if (const DWORD error = OpenDeletionTarget(key, subkey, kEmptyDeleteAccess, target)) return error;
  const HKEY opened = target.key.get();
  if (const DWORD error = EmptinessOf(opened)) return error;
  const DWORD error = target.deleter->Delete(opened);
  // The target is no root, hive root or protected key: a refusal is a sub-key that came.
  return error == kDeletionRefused ? ERROR_KEY_HAS_CHILDREN : error;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_DeleteKeyIfEmptyW(HKEY key, LPCWSTR subkey) {
  return FlagEntry<CRegW>([&] { return AllReadable(subkey) ? DeleteKeyIfEmpty(key, subkey) : kRefusedArgument; });
}

Flag KPREG_DeleteKeyIfEmptyA(HKEY key, LPCSTR subkey) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(
        subkey, nullptr, [&](LPCWSTR s, LPCWSTR) { return DeleteKeyIfEmpty(key, s); });
  });
}

}  // extern "C"
