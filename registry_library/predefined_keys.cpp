#include "predefined_keys.h"

#include <cstdint>

namespace KPWinRegistry {
namespace {

// The 32-bit value of a key as a predefined key carries it, or 0 when the upper half of
// the value is neither the sign extension nor zero.
uint32_t LowValue(HKEY key) {
  const auto value = static_cast<uint64_t>(reinterpret_cast<ULONG_PTR>(key));
  const uint64_t high = value >> 32;
  if (high != 0 && high != 0xFFFFFFFFu) return 0;
  return static_cast<uint32_t>(value);
}

// Every predefined key the system defines.
const HKEY kPredefined[] = {
    HKEY_CLASSES_ROOT,  HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
    HKEY_USERS,         HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
    HKEY_DYN_DATA,      HKEY_CURRENT_USER_LOCAL_SETTINGS, HKEY_PERFORMANCE_TEXT,
    HKEY_PERFORMANCE_NLSTEXT,
};

}  // namespace

bool IsPredefinedKey(HKEY key, HKEY root) {
  const uint32_t value = LowValue(key);
  return value != 0 && value == LowValue(root);
}

bool IsPredefinedKey(HKEY key) {
  for (HKEY root : kPredefined)
    if (IsPredefinedKey(key, root)) return true;
  return false;
}

}  // namespace KPWinRegistry
