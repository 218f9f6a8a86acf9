#include "key_targets.h"

namespace KPWinRegistry {

TargetKey OpenTarget(HKEY key, LPCWSTR subkey, REGSAM access, DWORD options) {
  if (!subkey) return TargetKey::Callers(key);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(key, subkey, options, access, &opened) != ERROR_SUCCESS) return {};
  return TargetKey::Opened(opened, key);
}

TargetKey CreateTarget(HKEY key, LPCWSTR subkey, REGSAM access) {
  if (!subkey) return TargetKey::Callers(key);
  HKEY created = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                      &disposition) != ERROR_SUCCESS)
    return {};
  return TargetKey::Opened(created, key);
}

}  // namespace KPWinRegistry
