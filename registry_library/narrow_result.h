// Wide-to-narrow conversion of texts loaded from the registry: each unit up to U+00FF
// becomes the byte of the same value.
#pragma once

#include <cstddef>

#include <win32.h>

namespace KPWinRegistry {

// Converts the units before the first zero unit, looking at no more than `limit` units
// (a stored text may lack its terminator). Fails on an empty text and on a unit above
// U+00FF. On success stores a new zero-terminated block of the process heap in *copy
// and yields 1; otherwise yields 0 and leaves *copy alone.
int NarrowResult(LPCWSTR text, std::size_t limit, LPSTR* copy);
// The same for a zero-terminated text.
int NarrowResult(LPCWSTR text, LPSTR* copy);
// The same with the reason of a failure: ERROR_INVALID_DATA for an empty text,
// ERROR_NO_UNICODE_TRANSLATION for a unit above U+00FF, ERROR_NOT_ENOUGH_MEMORY; 0 on
// success.
DWORD NarrowResultError(LPCWSTR text, std::size_t limit, LPSTR* copy);

}  // namespace KPWinRegistry
