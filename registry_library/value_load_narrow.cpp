// The narrow string loads: the text is loaded wide and narrowed unit to byte, so only
// texts of characters up to U+00FF come through, and of a list only its first text.
#include <cstring>

#include "entry_frame.h"
#include "narrow_arguments.h"
#include "narrow_result.h"
#include "value_operations.h"

namespace KPWinRegistry {
namespace {

// The loaded text narrowed; a text stored without a terminator ends at its stored size.
HeapBlock LoadNarrowText(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* wide_bytes) {
  auto loaded = LoadText(key, subkey, value);
  if (!loaded) return {};
  LPSTR copy = nullptr;
  if (!NarrowResult(loaded->block.As<WCHAR>(), loaded->bytes / sizeof(WCHAR), &copy)) return {};
  *wide_bytes = loaded->bytes;
  return HeapBlock::Adopt(copy);
}

bool LoadStringNarrow(HKEY key, LPCWSTR subkey, LPCWSTR value, LPSTR buffer, DWORD capacity) {
  if (!buffer) return false;
  DWORD wide_bytes = 0;
  HeapBlock text = LoadNarrowText(key, subkey, value, &wide_bytes);
  if (!text) return false;
  const std::size_t size = std::strlen(text.As<char>()) + 1;
  if (size > capacity) return false;
  std::memcpy(buffer, text.As(), size);
  return true;
}

// The length reported is that of the stored wide value in characters, its stored zeros
// included, not that of the narrow copy.
bool LoadNewStringNarrow(HKEY key, LPCWSTR subkey, LPCWSTR value, LPSTR* text, DWORD* length) {
  if (!text) return false;
  DWORD wide_bytes = 0;
  HeapBlock narrow = LoadNarrowText(key, subkey, value, &wide_bytes);
  if (!narrow) return false;
  if (length) *length = wide_bytes / sizeof(WCHAR);
  *text = static_cast<LPSTR>(narrow.Release());
  return true;
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width: see entry_frame.h.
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
