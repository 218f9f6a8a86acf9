// The narrow string loads: the text is loaded wide and narrowed unit to byte, so only
// texts of characters up to U+00FF come through, and of a list only its first text.
#include <cstring>

#include "entry_frame.h"
#include "narrow_arguments.h"
#include "narrow_result.h"
#include "value_operations.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// The loaded text narrowed; a text stored without a terminator ends at its stored size.
DWORD LoadNarrowText(HKEY key, LPCWSTR subkey, LPCWSTR value, HeapBlock& narrow, DWORD* wide_bytes) {
  DWORD error = ERROR_SUCCESS;
  auto loaded = LoadText(key, subkey, value, error);
  if (!loaded) return error;
  LPSTR copy = nullptr;
  if (const DWORD refused = NarrowResultError(loaded->block.As<WCHAR>(), loaded->bytes / sizeof(WCHAR), &copy))
    return refused;
  *wide_bytes = loaded->bytes;
  narrow = HeapBlock::Adopt(copy);
  return ERROR_SUCCESS;
}

DWORD LoadStringNarrow(HKEY key, LPCWSTR subkey, LPCWSTR value, LPSTR buffer, DWORD capacity) {
  if (!IsPlace(buffer)) return kRefusedArgument;
  DWORD wide_bytes = 0;
  HeapBlock text;
  if (const DWORD error = LoadNarrowText(key, subkey, value, text, &wide_bytes)) return error;
  const std::size_t size = std::strlen(text.As<char>()) + 1;
  if (size > capacity) return ERROR_MORE_DATA;
  std::memcpy(buffer, text.As(), size);
  return ERROR_SUCCESS;
}

// The length reported is that of the stored wide value in characters, its stored zeros
// included, not that of the narrow copy.
DWORD LoadNewStringNarrow(HKEY key, LPCWSTR subkey, LPCWSTR value, LPSTR* text, DWORD* length) {
  if (!IsPlace(text) || !IsReadableOrNull(length)) return kRefusedArgument;
  DWORD wide_bytes = 0;
  HeapBlock narrow;
  if (const DWORD error = LoadNarrowText(key, subkey, value, narrow, &wide_bytes)) return error;
  if (length) *length = wide_bytes / sizeof(WCHAR);
  *text = static_cast<LPSTR>(narrow.Release());
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_LoadStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPSTR buffer, DWORD capacity) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value,
                         [&](LPCWSTR s, LPCWSTR v) { return LoadStringNarrow(key, s, v, buffer, capacity); });
  });
}

Flag KPREG_LoadNewStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPSTR* text, DWORD* length) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value,
                         [&](LPCWSTR s, LPCWSTR v) { return LoadNewStringNarrow(key, s, v, text, length); });
  });
}

}  // extern "C"
