#include "key_targets.h"

namespace KPWinRegistry {
namespace {

TargetKey CallersKey(HKEY key, LONG& status) {
  status = key ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  return TargetKey::Callers(key);
}

}  // namespace

TargetKey OpenTarget(HKEY key, LPCWSTR subkey, REGSAM access, DWORD options, LONG& status) {
  if (!subkey) return CallersKey(key, status);
  HKEY opened = nullptr;
  status = RegOpenKeyExW(key, subkey, options, access, &opened);
  if (status != ERROR_SUCCESS) return {};
  return TargetKey::Opened(opened, key);
}

TargetKey CreateTarget(HKEY key, LPCWSTR subkey, REGSAM access, LONG& status) {
  if (!subkey) return CallersKey(key, status);
  HKEY created = nullptr;
  DWORD disposition = 0;
  status = RegCreateKeyExW(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                           &disposition);
  if (status != ERROR_SUCCESS) return {};
  return TargetKey::Opened(created, key);
}

}  // namespace KPWinRegistry
