// Handing out key handles: open, create, connect, and closing them again.
#include "entry_frame.h"
#include "narrow_arguments.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

// Each yields the new handle only when the system call succeeded; whatever a failed call
// left in its output is not a handle.
HKEY Open(HKEY key, LPCWSTR subkey, REGSAM access) {
  HKEY opened = nullptr;
  return RegOpenKeyExW(key, subkey, 0, access, &opened) == ERROR_SUCCESS ? opened : nullptr;
}

// Whether the key was created or already there is asked for but not reported.
HKEY Create(HKEY key, LPCWSTR subkey, REGSAM access) {
  HKEY created = nullptr;
  DWORD disposition = 0;
  return RegCreateKeyExW(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                         &disposition) == ERROR_SUCCESS
             ? created
             : nullptr;
}

// The system takes the machine first and the root key second.
HKEY Connect(HKEY key, LPCWSTR machine) {
  HKEY connected = nullptr;
  return RegConnectRegistryW(machine, key, &connected) == ERROR_SUCCESS ? connected : nullptr;
}

void Close(HKEY key) {
  if (key) RegCloseKey(key);
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

extern "C" {

HKEY KPREG_OpenW(HKEY key, LPCWSTR subkey, REGSAM access) {
  return KeyEntry<CRegW>([&] { return AllReadable(subkey) ? Open(key, subkey, access) : nullptr; });
}

HKEY KPREG_OpenA(HKEY key, LPCSTR subkey, REGSAM access) {
  return KeyEntry<CRegA>([&]() -> HKEY {
    NarrowArgument name(subkey);
    return name ? Open(key, name.get(), access) : nullptr;
  });
}

HKEY KPREG_CreateW(HKEY key, LPCWSTR subkey, REGSAM access) {
  return KeyEntry<CRegW>([&] { return AllReadable(subkey) ? Create(key, subkey, access) : nullptr; });
}

HKEY KPREG_CreateA(HKEY key, LPCSTR subkey, REGSAM access) {
  return KeyEntry<CRegA>([&]() -> HKEY {
    NarrowArgument name(subkey);
    return name ? Create(key, name.get(), access) : nullptr;
  });
}

HKEY KPREG_ConnectW(HKEY key, LPCWSTR machine) {
  return KeyEntry<CRegW>([&] { return AllReadable(machine) ? Connect(key, machine) : nullptr; });
}

HKEY KPREG_ConnectA(HKEY key, LPCSTR machine) {
  return KeyEntry<CRegA>([&]() -> HKEY {
    NarrowArgument name(machine);
    return name ? Connect(key, name.get()) : nullptr;
  });
}

void KPREG_CloseW(HKEY key) {
  PlainEntry<CRegW>([&] { Close(key); });
}

void KPREG_CloseA(HKEY key) {
  PlainEntry<CRegA>([&] { Close(key); });
}

}  // extern "C"
