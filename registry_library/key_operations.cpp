// Handing out key handles: open, create, connect, and closing them again.
#include "entry_frame.h"
#include "narrow_arguments.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// Each stores the new handle in `out` only when the system call succeeded (whatever a
// failed call left in its output is not a handle) and yields the system's status.
LONG Open(HKEY key, LPCWSTR subkey, REGSAM access, HKEY& out) {
  HKEY opened = nullptr;
  const LONG status = RegOpenKeyExW(key, subkey, 0, access, &opened);
  if (status == ERROR_SUCCESS) out = opened;
  return status;
}

// Whether the key was created or already there is asked for but not reported.
LONG Create(HKEY key, LPCWSTR subkey, REGSAM access, HKEY& out) {
  HKEY created = nullptr;
  DWORD disposition = 0;
  const LONG status = RegCreateKeyExW(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                                      &disposition);
  if (status == ERROR_SUCCESS) out = created;
  return status;
}

// The system takes the machine first and the root key second.
LONG Connect(HKEY key, LPCWSTR machine, HKEY& out) {
  HKEY connected = nullptr;
  const LONG status = RegConnectRegistryW(machine, key, &connected);
  if (status == ERROR_SUCCESS) out = connected;
  return status;
}

void Close(HKEY key) {
  if (key) RegCloseKey(key);
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

extern "C" {

HKEY KPREG_OpenW(HKEY key, LPCWSTR subkey, REGSAM access) {
  return KeyEntry<CRegW>([&](HKEY& out) -> LONG {
    return AllReadable(subkey) ? Open(key, subkey, access, out) : kRefusedArgument;
  });
}

HKEY KPREG_OpenA(HKEY key, LPCSTR subkey, REGSAM access) {
  return KeyEntry<CRegA>(
      [&](HKEY& out) { return WithWideText(subkey, [&](LPCWSTR name) { return Open(key, name, access, out); }); });
}

HKEY KPREG_CreateW(HKEY key, LPCWSTR subkey, REGSAM access) {
  return KeyEntry<CRegW>([&](HKEY& out) -> LONG {
    return AllReadable(subkey) ? Create(key, subkey, access, out) : kRefusedArgument;
  });
}

HKEY KPREG_CreateA(HKEY key, LPCSTR subkey, REGSAM access) {
  return KeyEntry<CRegA>(
      [&](HKEY& out) { return WithWideText(subkey, [&](LPCWSTR name) { return Create(key, name, access, out); }); });
}

HKEY KPREG_ConnectW(HKEY key, LPCWSTR machine) {
  return KeyEntry<CRegW>([&](HKEY& out) -> LONG {
    return AllReadable(machine) ? Connect(key, machine, out) : kRefusedArgument;
  });
}

HKEY KPREG_ConnectA(HKEY key, LPCSTR machine) {
  return KeyEntry<CRegA>(
      [&](HKEY& out) { return WithWideText(machine, [&](LPCWSTR name) { return Connect(key, name, out); }); });
}

void KPREG_CloseW(HKEY key) {
  PlainEntry<CRegW>([&] { Close(key); });
}

void KPREG_CloseA(HKEY key) {
  PlainEntry<CRegA>([&] { Close(key); });
}

}  // extern "C"
