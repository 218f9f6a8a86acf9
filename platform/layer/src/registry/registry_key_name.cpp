// NtQueryKey: the full name of the key a handle refers to, as ntdll gives it.
#include <algorithm>
#include <cstring>

#include "registry_nt.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

constexpr ULONG kKeyNameInformation = 3;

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
    OpenKey open;
    if (LONG status = ResolveHandle(key, open)) return status;
    if (!resultLength) return kStatusAccessViolation;
    if (informationClass != kKeyNameInformation) return kStatusNotImplemented;
    return WriteName(SystemName(*open.node), information, length, resultLength);
  } catch (...) {
    return kStatusNoMemory;
  }
}

}  // extern "C"
