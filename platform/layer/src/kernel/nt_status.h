// What the layer's ntdll calls share: a call's failure as an NTSTATUS.
#pragma once

#include <new>

#include "internal.h"

namespace w32layer::detail {

inline constexpr LONG kStatusUnsuccessful = static_cast<LONG>(0xC0000001);
inline constexpr LONG kStatusNoMemory = static_cast<LONG>(0xC0000017);

// An injected fault that is a warning or an error is the result as it is; any other
// value would read as success, so it becomes a plain failure.
inline LONG StatusFault(DWORD fault) {
  return (fault & 0x80000000u) ? static_cast<LONG>(fault) : kStatusUnsuccessful;
}

// A pointer argument of an ntdll call in the trace: "ptr", or NULL.
inline auto PointerShown(const void* pointer) {
  return Deferred{[pointer] { return std::string(pointer ? "ptr" : "NULL"); }};
}

// Runs the work of an ntdll call, which answers a status. No exception leaves the layer:
// a failure to obtain memory becomes STATUS_NO_MEMORY, anything else STATUS_UNSUCCESSFUL.
template <class Work>
LONG GuardedStatus(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  } catch (...) {
    return kStatusUnsuccessful;
  }
}

}  // namespace w32layer::detail
