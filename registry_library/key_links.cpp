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

namespace {

struct StatusError {
  ULONG status;
  DWORD error;
};

// What NtDeleteKey answers, as the registry calls would say it. STATUS_CANNOT_DELETE is
// a key with sub-keys, a root or a hive root.
constexpr StatusError kDeleteErrors[] = {
    {0xC0000022, ERROR_ACCESS_DENIED},      // STATUS_ACCESS_DENIED
    {0xC0000121, ERROR_ACCESS_DENIED},      // STATUS_CANNOT_DELETE
    {0xC0000008, ERROR_INVALID_HANDLE},     // STATUS_INVALID_HANDLE
    {0xC000017C, ERROR_KEY_DELETED},        // STATUS_KEY_DELETED
    {0xC0000017, ERROR_NOT_ENOUGH_MEMORY},  // STATUS_NO_MEMORY
};

}  // namespace

DWORD KeyDeleter::DeleteReporting(HKEY key) const {
  const auto status = static_cast<ULONG>(function_(key));
  if (status == 0) return ERROR_SUCCESS;
  for (const StatusError& known : kDeleteErrors)
    if (known.status == status) return known.error;
  return ERROR_INVALID_FUNCTION;
}

}  // namespace KPWinRegistry
