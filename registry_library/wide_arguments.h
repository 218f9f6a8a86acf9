// The text arguments of the wide entry points. Nothing readable lives below 0x10000, so
// a value there is no text: the call gives its failure result without reading it, as
// the narrow forms do. A null text stays what the entry point says it means.
#pragma once

#include <win32.h>

namespace KPWinRegistry {

// Any pointer argument, a text or a place for a result, by the same rule.
inline bool IsReadableOrNull(const void* pointer) {
  return !pointer || reinterpret_cast<ULONG_PTR>(pointer) >= 0x10000;
}

// A place the call writes its result to: there, and not below 0x10000.
inline bool IsPlace(const void* pointer) { return pointer && IsReadableOrNull(pointer); }

template <class... Pointers>
bool AllReadable(Pointers... pointers) {
  return (IsReadableOrNull(pointers) && ...);
}

}  // namespace KPWinRegistry
