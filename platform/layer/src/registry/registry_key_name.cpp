// NtQueryKey: the full name of the key a handle refers to, as ntdll gives it.
#include <algorithm>
#include <cstring>

#include "registry_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

constexpr ULONG kKeyNameInformation = 3;

constexpr LONG kStatusSuccess = 0;
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kStatusUnsuccessful = static_cast<LONG>(0xC0000001);
constexpr LONG kStatusNotImplemented = static_cast<LONG>(0xC0000002);
constexpr LONG kStatusAccessViolation = static_cast<LONG>(0xC0000005);
constexpr LONG kStatusInvalidHandle = static_cast<LONG>(0xC0000008);
constexpr LONG kStatusNoMemory = static_cast<LONG>(0xC0000017);
constexpr LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr LONG kStatusKeyDeleted = static_cast<LONG>(0xC000017C);

// An injected fault that is a warning or an error is the result as it is; any other
// value would read as success, so it becomes a plain failure.
LONG StatusFault(DWORD fault) {
  return (fault & 0x80000000u) ? static_cast<LONG>(fault) : kStatusUnsuccessful;
}

// The key of an open handle; predefined keys are advapi's values, which ntdll does not know.
LONG ResolveHandle(HANDLE handle, KeyPtr& out) {
  const HKEY key = static_cast<HKEY>(handle);
  if (IsPredefinedKey(key)) return kStatusInvalidHandle;
  OpenKey open;
  switch (ResolveKey(key, open)) {
    case ERROR_SUCCESS:
      out = open.node;
      return kStatusSuccess;
    case ERROR_KEY_DELETED:
      return kStatusKeyDeleted;
    default:
      return kStatusInvalidHandle;
  }
}

// KEY_NAME_INFORMATION: the name's byte length, then as much of the name as fits.
LONG WriteName(const std::u16string& name, PVOID information, ULONG length, PULONG resultLength) {
  const ULONG name_bytes = static_cast<ULONG>(name.size() * sizeof(char16_t));
  const ULONG needed = static_cast<ULONG>(sizeof(ULONG)) + name_bytes;
  *resultLength = needed;
  if (length < sizeof(ULONG)) return kStatusBufferTooSmall;
  if (!information) return kStatusAccessViolation;
  auto* out = static_cast<BYTE*>(information);
  std::memcpy(out, &name_bytes, sizeof name_bytes);
  const ULONG copied = std::min(name_bytes, length - static_cast<ULONG>(sizeof(ULONG)));
  std::memcpy(out + sizeof(ULONG), name.data(), copied);
  return copied == name_bytes ? kStatusSuccess : kStatusBufferOverflow;
}

}  // namespace

extern "C" {

LONG WINAPI NtQueryKey(HANDLE key, ULONG informationClass, PVOID information, ULONG length,
                       PULONG resultLength) {
  try {
    if (auto fault = Enter("NtQueryKey", KeyArg(static_cast<HKEY>(key)), informationClass,
                           PointerArg(information), length, PointerArg(resultLength)))
      return StatusFault(*fault);
    std::lock_guard lock(RegistryMutex());
    KeyPtr node;
    if (LONG status = ResolveHandle(key, node)) return status;
    if (!resultLength) return kStatusAccessViolation;
    if (informationClass != kKeyNameInformation) return kStatusNotImplemented;
    return WriteName(SystemName(*node), information, length, resultLength);
  } catch (...) {
    return kStatusNoMemory;
  }
}

}  // extern "C"
