// Listing a key's sub-keys and values by index. Each call names its key as the loads
// do (opened for KEY_READ, never created) and lists into a buffer of its own, so the
// caller's buffer is written only with a whole name.
#include <vector>

#include "entry_frame.h"
#include "key_targets.h"
#include "name_delivery.h"
#include "narrow_arguments.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// Where one listed name goes, and for a value its type.
template <class Ch>
struct NamePlaces {
  Ch* buffer;
  DWORD capacity;
  DWORD* length;
  DWORD* type = nullptr;

  // No pointer below 0x10000, and a size query has a place for the length.
  bool Usable() const { return AllReadable(buffer, length, type) && (buffer || length); }
};

template <class Ch, class List>
DWORD ListOne(HKEY key, LPCWSTR subkey, const NamePlaces<Ch>& out, List&& list) {
  if (!out.Usable()) return kRefusedArgument;
  LONG status = ERROR_SUCCESS;
  TargetKey target = OpenTarget(key, subkey, KEY_READ, 0, status);
  if (!target) return static_cast<DWORD>(status);
  std::vector<WCHAR> name;
  DWORD units = 0;
  status = ListName(name, units, [&](LPWSTR buffer, DWORD* chars) { return list(target.get(), buffer, chars); });
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  return DeliverName(name.data(), units, out.buffer, out.capacity, out.length);
}

template <class Ch>
DWORD EnumSubKey(HKEY key, LPCWSTR subkey, DWORD index, const NamePlaces<Ch>& out) {
  return ListOne(key, subkey, out, [&](HKEY target, LPWSTR name, DWORD* chars) {
    return RegEnumKeyExW(target, index, name, chars, nullptr, nullptr, nullptr, nullptr);
  });
}

// The type is given with the name, on success only.
template <class Ch>
DWORD EnumValue(HKEY key, LPCWSTR subkey, DWORD index, const NamePlaces<Ch>& out) {
  DWORD type = REG_NONE;
  const DWORD error = ListOne(key, subkey, out, [&](HKEY target, LPWSTR name, DWORD* chars) {
    return RegEnumValueW(target, index, name, chars, nullptr, &type, nullptr, nullptr);
  });
  if (error == ERROR_SUCCESS && out.type) *out.type = type;
  return error;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_EnumSubKeyW(HKEY key, LPCWSTR subkey, DWORD index, LPWSTR name, DWORD capacity, DWORD* length) {
  return FlagEntry<CRegW>([&] {
    return AllReadable(subkey) ? EnumSubKey(key, subkey, index, NamePlaces<WCHAR>{name, capacity, length})
                               : kRefusedArgument;
  });
}

Flag KPREG_EnumSubKeyA(HKEY key, LPCSTR subkey, DWORD index, LPSTR name, DWORD capacity, DWORD* length) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(
        subkey, nullptr,
        [&](LPCWSTR s, LPCWSTR) { return EnumSubKey(key, s, index, NamePlaces<char>{name, capacity, length}); });
  });
}

Flag KPREG_EnumValueW(HKEY key, LPCWSTR subkey, DWORD index, LPWSTR name, DWORD capacity, DWORD* length,
                      DWORD* type) {
  return FlagEntry<CRegW>([&] {
    return AllReadable(subkey) ? EnumValue(key, subkey, index, NamePlaces<WCHAR>{name, capacity, length, type})
                               : kRefusedArgument;
  });
}

Flag KPREG_EnumValueA(HKEY key, LPCSTR subkey, DWORD index, LPSTR name, DWORD capacity, DWORD* length,
                      DWORD* type) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(
        subkey, nullptr,
        [&](LPCWSTR s, LPCWSTR) { return EnumValue(key, s, index, NamePlaces<char>{name, capacity, length, type}); });
  });
}

}  // extern "C"
