// Writing, reading and deleting the values of a key.
#include <algorithm>
#include <cstdio>

#include "registry_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// The data given to RegSetValueExW as the trace shows it: its bytes in hex, the first 64
// of them.
std::string BytesArg(const BYTE* data, DWORD bytes) {
  if (!data) return "NULL";
  constexpr DWORD kShown = 64;
  std::string out = "[";
  char hex[4];
  for (DWORD i = 0; i < std::min(bytes, kShown); ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", data[i]);
    out += hex;
  }
  if (bytes > kShown) out += " ...";
  return out + "]";
}

std::u16string_view NameOf(const WCHAR* valueName) {
  return valueName ? std::u16string_view(valueName) : std::u16string_view();
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD dataBytes) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegSetValueExW", KeyArg(key), valueName, reserved, type,
                           BytesArg(data, dataBytes), dataBytes))
      return RegistryFault(*fault);
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_SET_VALUE, open)) return error;
    if (!data && dataBytes) return ERROR_NOACCESS;
    const auto name = NameOf(valueName);
    if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    // The bytes are stored exactly as given, whatever the type: a text without its
    // terminator stays without one. (Wine adds a missing terminator to REG_SZ data;
    // Windows does not.)
    std::vector<BYTE> stored(data, data + dataBytes);
    KeyNode& k = *open.node;
    RegistryValueCell* cell = FindValue(k, name);
    if (!cell) cell = &k.values.emplace_back(RegistryValueCell{std::u16string(name), type, {}});
    cell->type = type;
    cell->data = std::move(stored);
    Touch(k);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataBytes) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegQueryValueExW", KeyArg(key), valueName, PointerArg(reserved),
                           PointerArg(type), PointerArg(data), CountArg(dataBytes)))
      return RegistryFault(*fault);
    if (reserved || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_QUERY_VALUE, open)) return error;
    const RegistryValueCell* cell = FindValue(*open.node, NameOf(valueName));
    if (!cell) return ERROR_FILE_NOT_FOUND;
    const auto size = static_cast<DWORD>(cell->data.size());
    if (type) *type = cell->type;
    if (data) {
      // Too small a buffer gets nothing, and the size it would need.
      if (*dataBytes < size) {
        *dataBytes = size;
        return ERROR_MORE_DATA;
      }
      std::copy(cell->data.begin(), cell->data.end(), data);
    }
    if (dataBytes) *dataBytes = size;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegDeleteValueW", KeyArg(key), valueName))
      return RegistryFault(*fault);
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_SET_VALUE, open)) return error;
    KeyNode& k = *open.node;
    const auto name = NameOf(valueName);
    const auto it = std::find_if(k.values.begin(), k.values.end(),
                                 [&](const RegistryValueCell& v) { return SameName(v.name, name); });
    if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
    k.values.erase(it);
    Touch(k);
    return ERROR_SUCCESS;
  });
}

}  // extern "C"
