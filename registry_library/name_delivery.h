// Handing a name that the system listed to the caller: wide as it is, or narrow unit to
// byte by the rule of NarrowResult (no unit above U+00FF).
#pragma once

#include <vector>

#include <win32.h>

namespace KPWinRegistry {

// A capacity counts units with the terminator, *length counts them without it and is set
// also when the buffer is too small. Without a buffer only the length is given: a size
// query. Nothing is written to the buffer unless the whole name and its terminator fit.
template <class Ch>
DWORD DeliverName(const WCHAR* name, DWORD units, Ch* buffer, DWORD capacity, DWORD* length) {
  if constexpr (sizeof(Ch) == 1) {
    for (DWORD i = 0; i < units; ++i)
      if (name[i] > 0xFF) return ERROR_NO_UNICODE_TRANSLATION;
  }
  if (length) *length = units;
  if (!buffer) return ERROR_SUCCESS;
  if (capacity <= units) return ERROR_MORE_DATA;
  for (DWORD i = 0; i < units; ++i) buffer[i] = static_cast<Ch>(name[i]);
  buffer[units] = 0;
  return ERROR_SUCCESS;
}

// Runs a listing call, list(name, &units), with a buffer of the library's own, which
// grows while the system answers ERROR_MORE_DATA, up to the longest name a key or value
// can have (32,767 units). On success `units` is the name's length.
template <class List>
LONG ListName(std::vector<WCHAR>& name, DWORD& units, List&& list) {
  constexpr std::size_t kLongest = 32768;
  if (name.empty()) name.resize(256);
  for (;;) {
    units = static_cast<DWORD>(name.size());
    const LONG status = list(name.data(), &units);
    if (status != ERROR_MORE_DATA || name.size() >= kLongest) return status;
    name.resize(name.size() * 2);
  }
}

}  // namespace KPWinRegistry
