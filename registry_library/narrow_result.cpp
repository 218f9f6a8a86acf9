#include "narrow_result.h"

#include <limits>

#include "owned_handles.h"

namespace KPWinRegistry {

DWORD NarrowResultError(LPCWSTR text, std::size_t limit, LPSTR* copy) {
  if (!text || !copy) return ERROR_INVALID_PARAMETER;
  std::size_t n = 0;
  while (n < limit && text[n] != 0) {
    if (text[n] > 0xFF) return ERROR_NO_UNICODE_TRANSLATION;
    ++n;
  }
  if (n == 0) return ERROR_INVALID_DATA;
  HeapBlock block = HeapBlock::Allocate(n + 1);  // zero-filled: the terminator is there
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  char* bytes = block.As<char>();
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i]));
  *copy = static_cast<LPSTR>(block.Release());
  return ERROR_SUCCESS;
}

int NarrowResult(LPCWSTR text, std::size_t limit, LPSTR* copy) {
  return NarrowResultError(text, limit, copy) == ERROR_SUCCESS ? 1 : 0;
}

int NarrowResult(LPCWSTR text, LPSTR* copy) {
  return NarrowResult(text, std::numeric_limits<std::size_t>::max(), copy);
}

}  // namespace KPWinRegistry
