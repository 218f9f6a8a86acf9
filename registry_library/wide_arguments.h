// The text arguments of the wide entry points. Nothing readable lives below 0x10000, so
// a value there is no text: the call gives its failure result without reading it, as
// the narrow forms do. A null text stays what the entry point says it means.
#pragma once

#include <win32.h>

namespace KPWinRegistry {

inline bool IsReadableOrNull(LPCWSTR text) { return !text || reinterpret_cast<ULONG_PTR>(text) >= 0x10000; }

template <class... Texts>
bool AllReadable(Texts... texts) {
  return (IsReadableOrNull(texts) && ...);
}

}  // namespace KPWinRegistry
