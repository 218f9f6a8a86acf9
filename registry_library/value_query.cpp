// Whether a value exists, with its type and stored size, without reading its data.
#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// Both places may be null: then the call only tells whether the value is there.
DWORD QueryValue(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* type, DWORD* size) {
  if (!AllReadable(type, size)) return kRefusedArgument;
  LONG status = ERROR_SUCCESS;
  TargetKey target = OpenTarget(key, subkey, KEY_READ, 0, status);
  if (!target) return static_cast<DWORD>(status);
  DWORD found_type = REG_NONE;
  DWORD found_size = 0;
  status = RegQueryValueExW(target.get(), value, nullptr, &found_type, nullptr, &found_size);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  if (type) *type = found_type;
  if (size) *size = found_size;
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_QueryValueW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* type, DWORD* size) {
  return FlagEntry<CRegW>([&] {
    return AllReadable(subkey, value) ? QueryValue(key, subkey, value, type, size) : kRefusedArgument;
  });
}

Flag KPREG_QueryValueA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* type, DWORD* size) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(
        subkey, value, [&](LPCWSTR s, LPCWSTR v) { return QueryValue(key, s, v, type, size); });
  });
}

}  // extern "C"
