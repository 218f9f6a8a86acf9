// Text arguments that are no text: Windows keeps nothing readable below 0x10000, so a
// value there is a string-table number or a caller's mistake, never a string to read.
#pragma once

#include <win32.h>

inline bool IsNumberArgument(const void* argument) {
  return argument && reinterpret_cast<ULONG_PTR>(argument) < 0x10000;
}
