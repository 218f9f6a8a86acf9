// What a key holds: its counts and longest names, and the enumeration of its sub-keys
// and values.
#include <algorithm>

#include "registry_internal.h"
#include "regf_security.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

DWORD Chars(const std::u16string& text) { return static_cast<DWORD>(text.size()); }

// Copies a text and its terminator; the caller has checked the room.
void CopyText(const std::u16string& text, WCHAR* out) {
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
}

// A text into a buffer of `capacity` characters: ERROR_MORE_DATA when it and its
// terminator do not fit.
LONG FitsIn(const std::u16string& text, DWORD capacity) {
  return capacity > text.size() ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

template <class T>
void Put(T* out, T value) {
  if (out) *out = value;
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars,
                                LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSubKeyChars,
                                LPDWORD maxClassChars, LPDWORD values,
                                LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                LPDWORD securityDescriptorBytes, PFILETIME lastWriteTime) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegQueryInfoKeyW", KeyArg(key), PointerArg(keyClass),
                           CountArg(classChars), PointerArg(reserved), PointerArg(subKeys),
                           PointerArg(maxSubKeyChars), PointerArg(maxClassChars),
                           PointerArg(values), PointerArg(maxValueNameChars),
                           PointerArg(maxValueBytes), PointerArg(securityDescriptorBytes),
                           PointerArg(lastWriteTime)))
      return RegistryFault(*fault);
    if (reserved || (keyClass && !classChars)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_QUERY_VALUE, open)) return error;
    const KeyNode& k = *open.node;

    if (keyClass) {
      if (FitsIn(k.class_name, *classChars)) {
        *classChars = Chars(k.class_name);  // the length needed, without the terminator
        return ERROR_MORE_DATA;
      }
      CopyText(k.class_name, keyClass);
    }
    Put(classChars, Chars(k.class_name));

    DWORD longest_sub = 0, longest_class = 0, longest_value_name = 0, largest_value = 0;
    for (const auto& sub : k.subkeys) {
      longest_sub = std::max(longest_sub, Chars(sub->name));
      longest_class = std::max(longest_class, Chars(sub->class_name));
    }
    for (const auto& value : k.values) {
      longest_value_name = std::max(longest_value_name, Chars(value.name));
      largest_value = std::max(largest_value, static_cast<DWORD>(value.data.size()));
    }
    Put(subKeys, static_cast<DWORD>(k.subkeys.size()));
    Put(maxSubKeyChars, longest_sub);
    Put(maxClassChars, longest_class);
    Put(values, static_cast<DWORD>(k.values.size()));
    Put(maxValueNameChars, longest_value_name);
    Put(maxValueBytes, largest_value);
    // Every key carries the descriptor that a saved hive gives it.
    if (securityDescriptorBytes)
      *securityDescriptorBytes = static_cast<DWORD>(regf::detail::DefaultKeySecurity().size());
    Put(lastWriteTime, k.last_write);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegEnumKeyW", KeyArg(key), index, PointerArg(name), nameChars))
      return RegistryFault(*fault);
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_ENUMERATE_SUB_KEYS, open)) return error;
    const auto& subkeys = open.node->subkeys;
    if (index >= subkeys.size()) return ERROR_NO_MORE_ITEMS;
    if (!name) return ERROR_INVALID_PARAMETER;
    const std::u16string& found = subkeys[index]->name;
    if (LONG error = FitsIn(found, nameChars)) return error;
    CopyText(found, name);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars,
                             LPDWORD reserved, LPWSTR keyClass, LPDWORD classChars,
                             PFILETIME lastWriteTime) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegEnumKeyExW", KeyArg(key), index, PointerArg(name),
                           CountArg(nameChars), PointerArg(reserved), PointerArg(keyClass),
                           CountArg(classChars), PointerArg(lastWriteTime)))
      return RegistryFault(*fault);
    if (!name || !nameChars || reserved || (keyClass && !classChars))
      return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_ENUMERATE_SUB_KEYS, open)) return error;
    const auto& subkeys = open.node->subkeys;
    if (index >= subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const KeyNode& found = *subkeys[index];
    // Nothing is written unless both texts fit.
    if (LONG error = FitsIn(found.name, *nameChars)) return error;
    if (keyClass)
      if (LONG error = FitsIn(found.class_name, *classChars)) return error;
    CopyText(found.name, name);
    *nameChars = Chars(found.name);
    if (keyClass) CopyText(found.class_name, keyClass);
    Put(classChars, Chars(found.class_name));
    Put(lastWriteTime, found.last_write);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars,
                             LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegEnumValueW", KeyArg(key), index, PointerArg(name), CountArg(nameChars),
                           PointerArg(reserved), PointerArg(type), PointerArg(data), CountArg(dataBytes)))
      return RegistryFault(*fault);
    if (!name || !nameChars || reserved || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG error = ResolveKeyFor(key, KEY_QUERY_VALUE, open)) return error;
    const auto& values = open.node->values;
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValueCell& found = values[index];
    if (LONG error = FitsIn(found.name, *nameChars)) return error;
    const auto size = static_cast<DWORD>(found.data.size());
    // Nothing is written unless the name and the data both fit.
    if (data && *dataBytes < size) {
      *dataBytes = size;
      return ERROR_MORE_DATA;
    }
    CopyText(found.name, name);
    *nameChars = Chars(found.name);
    Put(type, found.type);
    if (data) std::copy(found.data.begin(), found.data.end(), data);
    Put(dataBytes, size);
    return ERROR_SUCCESS;
  });
}

}  // extern "C"
