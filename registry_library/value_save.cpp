// Saves: numbers, texts, expandable texts, lists of texts and byte blocks. A save that
// names a missing sub-key creates it, and the sub-key stays even when the write fails.
#include <string>

#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "value_operations.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

constexpr uint64_t kMaxBytes = 0xFFFFFFFF;

uint64_t Units(LPCWSTR text) { return std::char_traits<WCHAR>::length(text); }

}  // namespace

DWORD WriteValue(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD type, const void* data, uint64_t bytes) {
  if (bytes > kMaxBytes) return ERROR_INVALID_PARAMETER;
  LONG status = ERROR_SUCCESS;
  TargetKey target = CreateTarget(key, subkey, KEY_WRITE, status);
  if (!target) return static_cast<DWORD>(status);
  return static_cast<DWORD>(
      RegSetValueExW(target.get(), value, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes)));
}

DWORD SaveNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD number) {
  return WriteValue(key, subkey, value, REG_DWORD, &number, sizeof number);
}

DWORD SaveText(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD type, LPCWSTR text) {
  if (!text) return kRefusedArgument;
  return WriteValue(key, subkey, value, type, text, (Units(text) + 1) * sizeof(WCHAR));
}

// "a", "b" is a, 0, b, 0 and the closing 0: 10 bytes. Nothing is read past the zero
// that closes the list, so an empty list is the one zero character.
DWORD SaveTextList(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR list) {
  if (!list) return kRefusedArgument;
  uint64_t units = 0;
  for (;;) {
    const uint64_t length = Units(list + units);
    units += length + 1;
    if (length == 0) break;
  }
  return WriteValue(key, subkey, value, REG_MULTI_SZ, list, units * sizeof(WCHAR));
}

DWORD SaveBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, const BYTE* data, DWORD size) {
  if (size && !IsPlace(data)) return kRefusedArgument;
  return WriteValue(key, subkey, value, REG_BINARY, data, size);
}

}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_SaveNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD number) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? SaveNumber(key, subkey, value, number) : kRefusedArgument; });
}

Flag KPREG_SaveNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD number) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return SaveNumber(key, s, v, number); });
  });
}

Flag KPREG_SaveStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value, text) ? SaveText(key, subkey, value, REG_SZ, text) : kRefusedArgument; });
}

Flag KPREG_SaveExpandedStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text) {
  return FlagEntry<CRegW>([&] {
    return AllReadable(subkey, value, text) ? SaveText(key, subkey, value, REG_EXPAND_SZ, text) : kRefusedArgument;
  });
}

Flag KPREG_SaveMultiStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR list) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value, list) ? SaveTextList(key, subkey, value, list) : kRefusedArgument; });
}

Flag KPREG_SaveBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, const BYTE* data, DWORD size) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? SaveBinary(key, subkey, value, data, size) : kRefusedArgument; });
}

Flag KPREG_SaveBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, const BYTE* data, DWORD size) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return SaveBinary(key, s, v, data, size); });
  });
}

}  // extern "C"
