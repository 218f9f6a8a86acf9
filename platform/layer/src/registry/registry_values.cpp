// Writing, reading and deleting the values of a key.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "registry_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// Windows keeps nothing readable below 0x10000.
bool IsLowPointer(const void* pointer) { return pointer && reinterpret_cast<std::uintptr_t>(pointer) < 0x10000; }

// The data given to RegSetValueExW as the trace shows it: its bytes in hex, the first 64
// of them.
std::string BytesText(const BYTE* data, DWORD bytes) {
  if (!data) return "NULL";
  if (IsLowPointer(data)) return PointerText(data);  // never read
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

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Windows stores a text whose last unit is no zero with the zero that follows it in the
// caller's memory, when one does: the terminator that the length left out.
DWORD StoredBytes(DWORD type, const BYTE* data, DWORD bytes) {
  if (!IsText(type) || bytes < sizeof(WCHAR) || bytes % sizeof(WCHAR)) return bytes;
  WCHAR last, next;
  std::memcpy(&last, data + bytes - sizeof(WCHAR), sizeof last);
  if (last == 0) return bytes;
  std::memcpy(&next, data + bytes, sizeof next);
  return next == 0 ? bytes + static_cast<DWORD>(sizeof(WCHAR)) : bytes;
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
                           Deferred{[=] { return BytesText(data, dataBytes); }}, dataBytes))
      return RegistryFault(*fault);
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_SET_VALUE, open)) return error;
    if ((!data && dataBytes) || IsLowPointer(data)) return ERROR_NOACCESS;
    const auto name = NameOf(valueName);
    if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> stored(data, data + (data ? StoredBytes(type, data, dataBytes) : 0));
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
    if (!cell) {
      if (dataBytes) *dataBytes = 0;  // as Windows reports a missing value
      return ERROR_FILE_NOT_FOUND;
    }
    const auto size = static_cast<DWORD>(cell->data.size());
    // The capacity is read before the type is written: the two may share one DWORD.
    const DWORD capacity = dataBytes ? *dataBytes : 0;
    if (type) *type = cell->type;
    if (data) {
      // Too small a buffer gets nothing, and the size it would need.
      if (capacity < size) {
        *dataBytes = size;
        return ERROR_MORE_DATA;
      }
      std::copy(cell->data.begin(), cell->data.end(), data);
      // A text stored without its terminator gets one where there is room, as Windows
      // gives it; the size reported stays the stored one.
      const bool unterminated = size >= sizeof(WCHAR) && (cell->data[size - 1] || cell->data[size - 2]);
      if (IsText(cell->type) && size % sizeof(WCHAR) == 0 && unterminated && capacity >= size + sizeof(WCHAR))
        std::memset(data + size, 0, sizeof(WCHAR));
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
