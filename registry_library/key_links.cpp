#include "key_links.h"

namespace KPWinRegistry {

std::optional<bool> IsLinkKey(HKEY key) {
  DWORD type = REG_NONE;
  DWORD bytes = 0;
  const LONG status = RegQueryValueExW(key, KPW("SymbolicLinkValue"), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) return std::nullopt;
  return type == REG_LINK;
}

std::optional<KeyDeleter> KeyDeleter::Find() {
  const auto function = FindNtdll<NtDeleteKeyFunction>("NtDeleteKey");
  if (!function) return std::nullopt;
  return KeyDeleter(function);
}

bool KeyDeleter::Delete(HKEY key) const { return function_(key) == 0; }

}  // namespace KPWinRegistry
