// 64-bit numbers: REG_QWORD, exactly 8 bytes, saved and loaded.
#include <cstring>

#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "value_operations.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

DWORD SaveQword(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64 number) {
  return WriteValue(key, subkey, value, REG_QWORD, &number, sizeof number);
}

// Only a REG_QWORD of exactly 8 bytes; anything else is ERROR_INVALID_DATA, and the
// number is written only on success.
DWORD LoadQword(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64* number) {
  if (!IsPlace(number)) return kRefusedArgument;
  return LoadFixedNumber(key, subkey, value, ValueKind::Qword, number, sizeof(UINT64));
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_SaveQwordW(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64 number) {
  return FlagEntry<CRegW>([&] {
    return AllReadable(subkey, value) ? SaveQword(key, subkey, value, number) : kRefusedArgument;
  });
}

Flag KPREG_SaveQwordA(HKEY key, LPCSTR subkey, LPCSTR value, UINT64 number) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(
        subkey, value, [&](LPCWSTR s, LPCWSTR v) { return SaveQword(key, s, v, number); });
  });
}

Flag KPREG_LoadQwordW(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64* number) {
  return FlagEntry<CRegW>([&] {
    return AllReadable(subkey, value) ? LoadQword(key, subkey, value, number) : kRefusedArgument;
  });
}

Flag KPREG_LoadQwordA(HKEY key, LPCSTR subkey, LPCSTR value, UINT64* number) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(
        subkey, value, [&](LPCWSTR s, LPCWSTR v) { return LoadQword(key, s, v, number); });
  });
}

}  // extern "C"
