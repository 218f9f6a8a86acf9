// What the layer's ntdll registry calls share: their NTSTATUS results and the key behind
// a handle.
#pragma once

#include "nt_status.h"
#include "registry_internal.h"

namespace w32layer::detail {

inline constexpr LONG kStatusSuccess = 0;
inline constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
inline constexpr LONG kStatusNotImplemented = static_cast<LONG>(0xC0000002);
inline constexpr LONG kStatusAccessViolation = static_cast<LONG>(0xC0000005);
inline constexpr LONG kStatusInvalidHandle = static_cast<LONG>(0xC0000008);
inline constexpr LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022);
inline constexpr LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);
inline constexpr LONG kStatusCannotDelete = static_cast<LONG>(0xC0000121);
inline constexpr LONG kStatusKeyDeleted = static_cast<LONG>(0xC000017C);

// The open key behind a handle; predefined keys are advapi's values, which ntdll does
// not know. The caller holds the registry's mutex.
inline LONG ResolveHandle(HANDLE handle, OpenKey& out) {
  const HKEY key = static_cast<HKEY>(handle);
  if (IsPredefinedKey(key)) return kStatusInvalidHandle;
  switch (ResolveKey(key, out)) {
    case ERROR_SUCCESS:
      return kStatusSuccess;
    case ERROR_KEY_DELETED:
      return kStatusKeyDeleted;
    default:
      return kStatusInvalidHandle;
  }
}

}  // namespace w32layer::detail
