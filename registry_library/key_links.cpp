#include "key_links.h"

namespace KPWinRegistry {

DWORD LinkState(HKEY key, bool& link) {
  DWORD type = REG_NONE;
  DWORD bytes = 0;
  const LONG status = RegQueryValueExW(key, KPW("SymbolicLinkValue"), nullptr, &type, nullptr, &bytes);
  link = status == ERROR_SUCCESS && type == REG_LINK;
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(status);
}

std::optional<KeyDeleter> KeyDeleter::Find() {
  const auto function = FindNtdll<NtDeleteKeyFunction>("NtDeleteKey");
  if (!function) return std::nullopt;
  return KeyDeleter(function);
}

namespace {

struct StatusError {
  ULONG status;
  DWORD error;
};

// What NtDeleteKey answers, as the registry calls would say it. STATUS_CANNOT_DELETE is
// a key with sub-keys, a root or a hive root; Wine answers STATUS_ACCESS_DENIED for them.
constexpr StatusError kDeleteErrors[] = {
    {0xC0000022, kDeletionRefused},         // STATUS_ACCESS_DENIED
    {0xC0000121, kDeletionRefused},         // STATUS_CANNOT_DELETE
    {0xC0000008, ERROR_INVALID_HANDLE},     // STATUS_INVALID_HANDLE
    {0xC000017C, ERROR_KEY_DELETED},        // STATUS_KEY_DELETED
    {0xC0000017, ERROR_NOT_ENOUGH_MEMORY},  // STATUS_NO_MEMORY
};

}  // namespace

DWORD KeyDeleter::Delete(HKEY key) const {
  const auto status = static_cast<ULONG>(function_(key));
  if (status == 0) return ERROR_SUCCESS;
  for (const StatusError& known : kDeleteErrors)
    if (known.status == status) return known.error;
  return ERROR_INVALID_FUNCTION;
}

}  // namespace KPWinRegistry
