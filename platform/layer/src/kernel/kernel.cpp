// Last error, text lengths, the process heap and case mapping.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include "internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

thread_local DWORD t_last_error = 0;

// Every heap block carries its size and a mark, so that a foreign pointer is refused.
struct alignas(16) BlockHeader {
  SIZE_T bytes;
  unsigned long long mark;
};
constexpr unsigned long long kBlockMark = 0x4B50484541504231ULL;
char g_process_heap;  // its address is the heap's handle

BlockHeader* HeaderOf(LPCVOID block) {
  auto* h = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
  return h->mark == kBlockMark ? h : nullptr;
}

// The linguistic case mapping: the Unicode mappings of the C.UTF-8 locale, unit
// for unit (surrogates, and mappings outside the BMP, leave a unit as it is).
char16_t MapCase(char16_t unit, bool lower) {
  if (unit < 0x80) {
    if (lower) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
  }
  if (unit >= 0xD800 && unit < 0xE000) return unit;
  // Created once and never freed, so that the process's global locale is left alone.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  const wint_t c = unit;
  const wint_t mapped = utf8 ? (lower ? towlower_l(c, utf8) : towupper_l(c, utf8))
                             : (lower ? std::towlower(c) : std::towupper(c));
  return mapped < 0x10000 ? static_cast<char16_t>(mapped) : unit;
}

}  // namespace

namespace w32layer::detail {
char16_t UpperCase(char16_t unit) { return MapCase(unit, false); }
char16_t LowerCase(char16_t unit) { return MapCase(unit, true); }
}  // namespace w32layer::detail

extern "C" {

DWORD WINAPI GetLastError(void) { return t_last_error; }
void WINAPI SetLastError(DWORD error) { t_last_error = error; }

int WINAPI lstrlenA(LPCSTR text) {
  if (auto fault = Enter("lstrlenA", text)) return 0;
  // Windows' lstrlen survives a bad pointer and gives 0; below 0x10000 it never reads.
  if (!text || IsLowValue(text)) return 0;
  return static_cast<int>(std::strlen(text));
}

int WINAPI lstrlenW(LPCWSTR text) {
  if (auto fault = Enter("lstrlenW", text)) return 0;
  if (!text || IsLowValue(text)) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

HANDLE WINAPI GetProcessHeap(void) { return &g_process_heap; }

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (Enter("HeapAlloc", heap, Hex{flags}, bytes)) return nullptr;  // no last error, as Windows
  if (heap != &g_process_heap || bytes > (SIZE_T{1} << 40)) return nullptr;
  auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (!h) return nullptr;
  h->bytes = bytes;
  h->mark = kBlockMark;
  if (flags & HEAP_ZERO_MEMORY) std::memset(h + 1, 0, bytes);
  Adjust(Resource::HeapBlock, +1);
  return h + 1;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  if (auto fault = Enter("HeapFree", heap, Hex{flags}, block)) return FailWith(*fault);
  if (!block) return TRUE;
  BlockHeader* h = HeaderOf(block);
  if (heap != &g_process_heap || !h) return FailWith(ERROR_INVALID_PARAMETER);
  h->mark = 0;
  std::free(h);
  Adjust(Resource::HeapBlock, -1);
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID block) {
  if (Enter("HeapSize", heap, Hex{flags}, block)) return static_cast<SIZE_T>(-1);
  BlockHeader* h = block ? HeaderOf(block) : nullptr;
  if (heap != &g_process_heap || !h) return static_cast<SIZE_T>(-1);
  return h->bytes;
}

int WINAPI LCMapStringEx(LPCWSTR locale, DWORD flags, LPCWSTR source, int sourceCount,
                         LPWSTR destination, int destinationCount, LPVOID, LPVOID, LONG_PTR) {
  if (auto fault = Enter("LCMapStringEx", locale, Hex{flags}, CountedArg(source, sourceCount),
                         sourceCount, destinationCount))
    return FailWith(*fault), 0;
  const bool lower = flags == LCMAP_LOWERCASE;
  if ((!lower && flags != LCMAP_UPPERCASE) || !source || destinationCount < 0 ||
      (destinationCount > 0 && !destination))
    return FailWith(ERROR_INVALID_PARAMETER), 0;
  int n = sourceCount;
  if (n < 0) {  // up to and including the terminator
    n = 0;
    while (source[n]) ++n;
    ++n;
  }
  if (destinationCount == 0) return n;
  if (destinationCount < n) return FailWith(ERROR_INSUFFICIENT_BUFFER), 0;
  for (int i = 0; i < n; ++i) destination[i] = MapCase(source[i], lower);
  return n;
}

}  // extern "C"
