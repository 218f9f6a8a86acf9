#include "protected_keys.h"

#include "key_names.h"
#include "key_targets.h"
#include "predefined_keys.h"

namespace KPWinRegistry {
namespace {

// The names a key path holds, its empty ones (from leading, doubled or trailing
// backslashes) not counted: however a system reads such a path, it reaches no further.
unsigned NamesIn(LPCWSTR path) {
  unsigned names = 0;
  for (LPCWSTR at = path; *at; ++at)
    if (*at != '\\' && (at == path || at[-1] == '\\')) ++names;
  return names;
}

}  // namespace

bool IsNeverDeleted(HKEY key, LPCWSTR victim) {
  const unsigned names = NamesIn(victim);
  if (names == 0) return IsPredefinedKey(key);
  return names == 1 && (IsPredefinedKey(key, HKEY_LOCAL_MACHINE) || IsPredefinedKey(key, HKEY_USERS));
}

bool MayEmpty(HKEY key) {
  const std::optional<KeyName> name = FullKeyName(key);
  return name && !IsNeverEmptied(*name);
}

DWORD MayEmptyWhatItLeadsTo(HKEY key, LPCWSTR victim) {
  LONG status = ERROR_SUCCESS;
  TargetKey resolved = OpenTarget(key, victim, KEY_QUERY_VALUE, 0, status);
  if (!resolved) return static_cast<DWORD>(status);
  return MayEmpty(resolved.get()) ? ERROR_SUCCESS : kNeverEmptied;
}

}  // namespace KPWinRegistry
