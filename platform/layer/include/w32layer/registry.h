/* The registry: predefined root keys, value types, access rights and options, and the
   key and value calls. Return values are Win32 error codes (ERROR_SUCCESS on success);
   the registry calls never change the thread's last error. */
#ifndef W32LAYER_REGISTRY_H
#define W32LAYER_REGISTRY_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Predefined keys: 32-bit values sign-extended to the pointer width, as on 64-bit
   Windows, so that a host passes the same values to either build. ---- */

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000004))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000006))
#define HKEY_CURRENT_USER_LOCAL_SETTINGS ((HKEY)(ULONG_PTR)((LONG)0x80000007))
#define HKEY_PERFORMANCE_TEXT ((HKEY)(ULONG_PTR)((LONG)0x80000050))
#define HKEY_PERFORMANCE_NLSTEXT ((HKEY)(ULONG_PTR)((LONG)0x80000060))

/* ---- Value types ---- */

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

/* ---- Access rights of keys (the standard and generic rights are in types.h) ---- */

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_RES 0x0300
#define KEY_READ \
  ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & (~SYNCHRONIZE))
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & (~SYNCHRONIZE))
#define KEY_EXECUTE ((KEY_READ) & (~SYNCHRONIZE))
#define KEY_ALL_ACCESS                                                                     \
  ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |         \
    KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &                              \
   (~SYNCHRONIZE))

/* ---- Options of RegOpenKeyExW and RegCreateKeyExW, and dispositions ---- */

#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L
#define REG_OPTION_DONT_VIRTUALIZE 0x00000010L
#define REG_LEGAL_OPTION                                                                \
  (REG_OPTION_RESERVED | REG_OPTION_NON_VOLATILE | REG_OPTION_VOLATILE |               \
   REG_OPTION_CREATE_LINK | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK |        \
   REG_OPTION_DONT_VIRTUALIZE)

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

/* ---- Hive formats of RegSaveKeyExW ---- */

#define REG_STANDARD_FORMAT 1
#define REG_LATEST_FORMAT 2
#define REG_NO_COMPRESSION 4

/* ---- Keys ----
   Symbolic links: RegCreateKeyExW with REG_OPTION_CREATE_LINK creates a link key (the
   name must not exist: ERROR_ALREADY_EXISTS); its REG_LINK value SymbolicLinkValue, set
   with RegSetValueExW, holds the full name of its target as NtQueryKey forms it, without
   a terminator; a name leads into the root whose own name is its longest leading part
   (\REGISTRY\MACHINE\SOFTWARE\Classes\... into HKEY_CLASSES_ROOT). Every path look-up follows links to their targets; RegOpenKeyExW with
   REG_OPTION_OPEN_LINK opens a link named last as the link itself, and RegCreateKeyExW
   follows a link named last unless it is creating one. RegDeleteKeyW follows a link
   named last, as Windows does: it deletes the target. A link without a target gives
   ERROR_FILE_NOT_FOUND, more than 64 links in one look-up (a cycle)
   ERROR_CANT_RESOLVE_FILENAME. A key is at most 512 levels below its root: creating a
   deeper one fails with ERROR_INVALID_PARAMETER.
   HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS and
   HKEY_CURRENT_CONFIG are separate trees here (Windows builds some of them as views of
   others); the performance keys and the 32-bit registry view are not modelled: calls on
   the performance keys fail with ERROR_INVALID_HANDLE, and KEY_WOW64_32KEY sees the same
   keys as KEY_WOW64_64KEY. */

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired,
                             PHKEY result);
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                               DWORD options, REGSAM desired,
                               const LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result,
                               LPDWORD disposition);
LSTATUS WINAPI RegConnectRegistryW(LPCWSTR machineName, HKEY key, PHKEY result);
LSTATUS WINAPI RegCloseKey(HKEY key);
LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
/* Deletes the sub-key with its whole tree; with a null or empty sub-key name, every
   sub-key and value of the key, which itself stays. A key on the way that refuses DELETE,
   KEY_ENUMERATE_SUB_KEYS or KEY_QUERY_VALUE ends it with ERROR_ACCESS_DENIED, and what
   was deleted before stays deleted. */
LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey);

LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars,
                                LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSubKeyChars,
                                LPDWORD maxClassChars, LPDWORD values,
                                LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                LPDWORD securityDescriptorBytes, PFILETIME lastWriteTime);
LSTATUS WINAPI RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars);
LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars,
                             LPDWORD reserved, LPWSTR keyClass, LPDWORD classChars,
                             PFILETIME lastWriteTime);

/* ---- Values ---- */

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD dataBytes);
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataBytes);
LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName);
/* The index-th value of the key (KEY_QUERY_VALUE), in the order the values were first
   written: its name and, where asked for, its type and data. The name and its terminator
   must fit *nameChars, which then receives the name's length without the terminator;
   otherwise ERROR_MORE_DATA and nothing is written. Data that do not fit *dataBytes give
   ERROR_MORE_DATA with the size they need in *dataBytes. ERROR_NO_MORE_ITEMS past the
   last value; ERROR_INVALID_PARAMETER for a null name or count, a reserved pointer, or
   data without a size. */
LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars,
                             LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes);

/* ---- Saving a key with its sub-tree to a hive file ---- */

LSTATUS WINAPI RegSaveKeyExW(HKEY key, LPCWSTR file,
                             const LPSECURITY_ATTRIBUTES securityAttributes, DWORD flags);

/* ---- The full name of a key, as ntdll's NtQueryKey gives it ----
   Only the class KeyNameInformation (3) is modelled: the information is a ULONG, the
   name's length in bytes, followed by the name's UTF-16 units, not terminated. The name
   is the one Windows forms below \REGISTRY: \REGISTRY\MACHINE\... for
   HKEY_LOCAL_MACHINE, \REGISTRY\USER\... for HKEY_USERS,
   \REGISTRY\USER\S-1-5-21-1111111111-2222222222-3333333333-1001\... for
   HKEY_CURRENT_USER (the layer's user), \REGISTRY\MACHINE\SOFTWARE\Classes\... for
   HKEY_CLASSES_ROOT and
   \REGISTRY\MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current\... for
   HKEY_CURRENT_CONFIG (the layer keeps these three as trees of their own), each key
   spelt as created. No access right is needed.
   The result is an NTSTATUS: 0 with the whole name; STATUS_BUFFER_TOO_SMALL
   (0xC0000023) for a length below 4, with nothing written; STATUS_BUFFER_OVERFLOW
   (0x80000005) when the name does not fit, with its full byte length and as much of it
   as fits written; both give in *resultLength the length the whole information needs.
   STATUS_INVALID_HANDLE (0xC0000008) for anything but an open key handle (a predefined
   key's value is none), STATUS_KEY_DELETED (0xC000017C) for a deleted key,
   STATUS_ACCESS_VIOLATION (0xC0000005) for a null resultLength (or a null information
   with a length of 4 or more), STATUS_NOT_IMPLEMENTED (0xC0000002) for another class.
   Its trace line shows the key as the registry calls do: NtQueryKey(0x104, 3, ptr, 512, ptr).
   An injected fault is the call's result when it is a warning or error status (bit 31
   set); any other value becomes STATUS_UNSUCCESSFUL (0xC0000001), so that the call
   still fails. */
LONG WINAPI NtQueryKey(HANDLE key, ULONG informationClass, PVOID information, ULONG length,
                       PULONG resultLength);

/* ---- Deleting the key a handle refers to, as ntdll's NtDeleteKey does ----
   The handle must hold DELETE. A handle opened with REG_OPTION_OPEN_LINK deletes the
   link itself, never its target. The result is an NTSTATUS: 0 when the key was deleted
   (the handle stays open, its calls then fail with ERROR_KEY_DELETED);
   STATUS_CANNOT_DELETE (0xC0000121) for a key with sub-keys, a root or a hive root
   (Wine answers STATUS_ACCESS_DENIED for a key with sub-keys); STATUS_ACCESS_DENIED
   (0xC0000022) for a handle without DELETE; STATUS_INVALID_HANDLE and STATUS_KEY_DELETED
   as NtQueryKey. Traced as NtDeleteKey(0x104); injected faults as for NtQueryKey. */
LONG WINAPI NtDeleteKey(HANDLE key);

#ifdef __cplusplus
}
#endif

#endif
