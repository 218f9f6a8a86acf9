// Control of the layer's registry and process token, for tests and the demo host.
//
// Keys are named here by a modelled root (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG) and a path below it such as
// u"Software\\Example" (u"" is the root itself). Every call and control takes a root in
// either 64-bit form, sign-extended (the headers' values) or zero-extended
// ((HKEY)(ULONG_PTR)0x80000001), as Windows does. Any other root, or a malformed path,
// throws std::invalid_argument. None of these functions appears in the trace or counts as
// a call for fault injection.
//
// Trace lines of the registry calls show keys by their predefined name (HKEY_CURRENT_USER)
// or as a handle value in hex (0x104), texts in quotes, access masks and the options of
// RegCreateKeyExW in hex, other integers in decimal. Pointers that a call may take as
// null show as NULL or ptr; in/out counts show the number they hold on the way in; the
// handle a call returns is not shown; texts appear as they are, backslashes unescaped.
// RegSetValueExW shows its data as bytes in hex (the first 64). For example:
//   RegOpenKeyExW(HKEY_CURRENT_USER, "Software\Example", 0, 0x20019)
//   RegCreateKeyExW(0x104, "Sub", 0, NULL, 0x0, 0x20006, NULL, ptr)
//   RegQueryInfoKeyW(0x104, NULL, NULL, NULL, ptr, ptr, NULL, NULL, NULL, NULL, NULL, NULL)
//   RegEnumKeyW(0x104, 2, ptr, 4)
//   RegQueryValueExW(0x104, "Name", NULL, ptr, NULL, 0)
//   RegSetValueExW(0x104, "Name", 0, 1, [61 00 00 00], 4)
//   RegDeleteKeyW(0x104, "Sub"), RegDeleteValueW(0x104, NULL), RegCloseKey(0x104)
//   RegConnectRegistryW(NULL, HKEY_LOCAL_MACHINE), RegSaveKeyExW(0x104, "C:\out.hiv", NULL, 2)
//   NtQueryKey(0x104, 3, ptr, 512, ptr)
// and of the token calls, with handles in hex and the process pseudo handle as -1:
//   GetCurrentProcess(), OpenProcessToken(-1, 0x28), CloseHandle(0x108)
//   GetTokenInformation(0x108, 3, NULL, 0), LookupPrivilegeValueW(NULL, "SeBackupPrivilege")
//   AdjustTokenPrivileges(0x108, 0, [17:0x2], 16, NULL, NULL)
// where a privilege record shows each entry as LUID:attributes (the LUID as its low part,
// or high:low when the high part is set).
//
// Fault injection uses the same names. A registry call fails by returning the injected
// error (0 becomes ERROR_INVALID_FUNCTION), NtQueryKey by returning it as an NTSTATUS
// (see registry.h); a token call returns FALSE with the error as the last error;
// GetCurrentProcess cannot fail. A fault in RegCloseKey or CloseHandle leaves the
// handle open.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry.h"
#include "token.h"

namespace w32layer {

// ---- Registry ----

// Gives every root its starting content, as a fresh system has it: HKEY_LOCAL_MACHINE
// holds empty SOFTWARE and SYSTEM keys, HKEY_USERS an empty .DEFAULT (hives of their own,
// which no call creates or deletes), the other roots nothing. Keys that handles still
// refer to count as deleted (their calls fail with ERROR_KEY_DELETED); the handles stay
// open until closed. Refusals stay.
void ResetRegistry();

// While it lives, the key refuses the given rights: opening it (RegOpenKeyExW,
// RegCreateKeyExW) with a mask that asks for one of them fails with ERROR_ACCESS_DENIED,
// MAXIMUM_ALLOWED leaves them out, and KEY_CREATE_SUB_KEY or DELETE refused stop the
// creation of sub-keys below it or its own deletion. A root's predefined handle lacks the
// refused rights. The key need not exist yet: the refusal follows the path.
class ScopedKeyRefusal {
 public:
  ScopedKeyRefusal(HKEY root, std::u16string_view path, REGSAM refused);
  ~ScopedKeyRefusal();
  ScopedKeyRefusal(const ScopedKeyRefusal&) = delete;
  ScopedKeyRefusal& operator=(const ScopedKeyRefusal&) = delete;

 private:
  int id_;
};

// While it lives, RegSaveKeyExW writes at most `bytes` bytes of a hive and then fails
// with `error`, as a full disk would (ERROR_DISK_FULL, 112); the file it was writing is
// removed, nothing appears under the name it was given.
class ScopedHiveWriteFailure {
 public:
  ScopedHiveWriteFailure(std::size_t bytes, DWORD error);
  ~ScopedHiveWriteFailure();
  ScopedHiveWriteFailure(const ScopedHiveWriteFailure&) = delete;
  ScopedHiveWriteFailure& operator=(const ScopedHiveWriteFailure&) = delete;
};

struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const RegistryValue&) const = default;
};

// Creates the key and any missing keys above it (also where the calls would refuse:
// below HKEY_LOCAL_MACHINE and HKEY_USERS).
void CreateRegistryKey(HKEY root, std::u16string_view path);
// Stores a value exactly as given, creating its key if need be. An empty name is the
// default value.
void WriteRegistryValue(HKEY root, std::u16string_view path, std::u16string_view name,
                        DWORD type, std::vector<BYTE> data);
bool RegistryKeyExists(HKEY root, std::u16string_view path);
// The value, or nothing when the key or the value does not exist.
std::optional<RegistryValue> ReadRegistryValue(HKEY root, std::u16string_view path,
                                               std::u16string_view name);
// Sub-key names in enumeration order, and value names in the order first written; both
// throw std::invalid_argument when the key does not exist.
std::vector<std::u16string> RegistrySubKeyNames(HKEY root, std::u16string_view path);
std::vector<std::u16string> RegistryValueNames(HKEY root, std::u16string_view path);

// The name under which RegConnectRegistryW reaches the local machine (with or without
// leading backslashes, in any case): the host name's first label in upper case.
std::u16string LocalComputerName();

// ---- Process token ----
//
// By default the token holds SeBackupPrivilege and SeRestorePrivilege disabled,
// SeChangeNotifyPrivilege enabled by default, and SeShutdownPrivilege,
// SeUndockPrivilege, SeIncreaseWorkingSetPrivilege and SeTimeZonePrivilege disabled.

enum class PrivilegeState { NotHeld, Disabled, Enabled };

// The state of a privilege by name; unknown names throw std::invalid_argument.
PrivilegeState ProcessPrivilege(std::u16string_view name);

// While it lives, the process token holds the privilege in the given state; at its end
// the privilege returns to the state it had before.
class ScopedProcessPrivilege {
 public:
  ScopedProcessPrivilege(std::u16string_view name, PrivilegeState state);
  ~ScopedProcessPrivilege();
  ScopedProcessPrivilege(const ScopedProcessPrivilege&) = delete;
  ScopedProcessPrivilege& operator=(const ScopedProcessPrivilege&) = delete;

 private:
  LUID luid_;
  std::optional<DWORD> previous_;  // attributes, or nothing when not held
};

// Gives the token its default privileges again.
void ResetProcessToken();

}  // namespace w32layer
