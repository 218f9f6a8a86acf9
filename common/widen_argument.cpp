#include "widen_argument.h"

int WidenArgument(LPCSTR text, LPWSTR* copy) {
  // Nothing readable lives below 0x10000: such a value is no text, and is not read.
  if (!text || !copy || reinterpret_cast<ULONG_PTR>(text) < 0x10000) return 0;
  const int n = lstrlenA(text);
  if (n <= 0) return 0;
  // 2n+2 units, as callers may rely on room beyond the copy; only the first n+1 are used.
  const SIZE_T units = 2 * static_cast<SIZE_T>(n) + 2;
  auto* buffer = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, units * sizeof(WCHAR)));
  if (!buffer) return 0;
  for (int i = 0; i < n; ++i) buffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
  buffer[n] = 0;
  *copy = buffer;
  return 1;
}

void FreeWidenedArgument(LPWSTR copy) {
  if (copy) HeapFree(GetProcessHeap(), 0, copy);
}
