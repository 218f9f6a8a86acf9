/* KPRegistry64: registry helpers for host programs.
 *
 * Every function has C linkage and takes the key to work on first: a handle the caller
 * holds, or a predefined root key (HKEY_CURRENT_USER, ...). Functions ending in A take
 * zero-terminated 8-bit texts, each byte read as the character of the same value
 * (Latin-1, whatever the code page); those ending in W take zero-terminated UTF-16 texts.
 * In the narrow forms a NULL text is passed on as NULL, while an empty text "" fails the
 * call before any registry access: a narrow form cannot name the unnamed value or store
 * an empty text; the wide forms can.
 *
 * Results: the open, create and connect functions return a new key handle, NULL on
 * failure; it is the caller's, to be closed with KPREG_CloseW/KPREG_CloseA (or
 * RegCloseKey). KPREG_ExportKey returns a system error code, 0 for success. All other
 * functions except KPREG_Close return a one-byte flag, exactly 1 for success and 0 for
 * failure; the whole return register holds that 1 or 0, so a host that reads the result
 * as a 32- or 64-bit integer reads the same value. No function reports why it failed or
 * sets the thread's last error itself; what the last registry call left there stays. Handles the library
 * opens for its own use are closed before it returns; the caller's key is never closed.
 *
 * Keys:
 *  - KPREG_Open / KPREG_Create open (create: open or create, not volatile) the sub-key,
 *    or, for a NULL name, the key itself, with the given access. Create does not tell
 *    whether the key existed.
 *  - KPREG_Connect(root, machine) connects to a predefined root key of another computer,
 *    or of this one for a NULL machine name. Note the order: the key comes first.
 *  - KPREG_Close closes a handle; NULL does nothing.
 *  - KPREG_DeleteSubKeys removes every sub-key of the key with everything below it; the
 *    key and its own values stay. The key needs KEY_READ access; every sub-key must open
 *    for KEY_READ | KEY_WRITE | DELETE. The first failure ends the call with 0, and what
 *    was removed before it stays removed.
 *  - KPREG_DeletelKey(key, subkey, value): with a value name, deletes that value (of the
 *    sub-key, when one is named; the sub-key stays). Without one, deletes the sub-key with
 *    its whole tree, or with no sub-key name the key itself. What decides is whether the
 *    key to delete allows its deletion (DELETE in its security), not the handle's rights:
 *    a handle opened with KEY_READ | KEY_WRITE will do. A key that does not allow it is
 *    refused with 0 before anything below it is deleted.
 *  - Links: neither deletion ever follows a symbolic link key. Every key of the tree is
 *    opened as itself (REG_OPTION_OPEN_LINK); a link met in the tree is deleted as the
 *    link, and the key it leads to keeps everything. A named key that is itself a link:
 *    the link goes, its target stays. A link that cannot be deleted as a link ends the
 *    call with 0, and nothing behind it is touched. Every key goes by the handle it was
 *    examined through (NtDeleteKey), so a key renamed or replaced meanwhile is not the
 *    one that goes. The walk has no depth limit of its own (Wine sets none; Windows 512).
 *  - Keys that are never emptied, by either deletion, refused with 0 before anything is
 *    deleted: a predefined root key itself (either 64-bit form of it), a root or a hive
 *    root however it is reached (HKEY_LOCAL_MACHINE\SOFTWARE, HKEY_USERS\.DEFAULT, a
 *    handle from KPREG_Connect, ...), the keys that HKEY_CLASSES_ROOT and
 *    HKEY_CURRENT_CONFIG stand for (HKEY_LOCAL_MACHINE\Software\Classes, the user's
 *    Software\Classes), the 32-bit classes view (Software\Classes\Wow6432Node and
 *    Software\Wow6432Node\Classes of HKEY_LOCAL_MACHINE), and every key above one of
 *    these (HKEY_LOCAL_MACHINE\Software\Wow6432Node, HKEY_CURRENT_USER\Software). They
 *    are told by the full system name of the key the call would empty, read first, and of
 *    what a named link leads to: any spelling, any handle, any link. A key whose name
 *    cannot be read (a remote one, for instance) is refused too. A missing sub-key or
 *    value gives 0.
 *  - A wide text pointer below 0x10000 holds no text: every W function gives its failure
 *    result without reading it (NULL where NULL is allowed keeps its meaning), as the A
 *    functions do.
 *
 * Values: KPREG_Load... and KPREG_Save...(key, subkey, value, ...) work on the named
 * value of the sub-key, or of the key itself for a NULL sub-key name; a NULL value name
 * is the key's unnamed value. A load never creates the sub-key (it opens it for
 * KEY_READ); a save creates it when missing (KEY_WRITE), and it stays even when the write
 * then fails. On failure a load writes nothing to the caller's buffers and places; a
 * value whose type changes, or whose size grows, while the load reads it fails the load.
 *  - Numbers: REG_DWORD, exactly 4 bytes. KPREG_SaveNumber stores 4 bytes.
 *  - Texts: the string loads take REG_SZ, REG_EXPAND_SZ, REG_LINK and REG_MULTI_SZ alike,
 *    as stored: variable references are not expanded, a multi-string comes whole.
 *    KPREG_LoadStringW's capacity is in characters. It copies the stored data, and a
 *    text stored without its terminator gets one behind it, a multi-string its two;
 *    when that does not fit, the call fails. A last odd byte of the stored data is half
 *    a character and is left out by every load, wide or narrow. KPREG_SaveString / KPREG_SaveExpandedString store the text and its
 *    terminator as REG_SZ / REG_EXPAND_SZ; a NULL text fails.
 *  - Multi-strings: KPREG_SaveMultiStringW takes a list of texts, each with its zero,
 *    closed by an empty text ("a", "b" and the empty text: 10 bytes; an empty list is
 *    stored as one zero character). KPREG_SaveMultiStringA
 *    takes one text and stores it as a list of one.
 *  - Byte blocks: REG_BINARY. KPREG_LoadBinary fails when the value is larger than the
 *    capacity and does not report how many bytes it copied.
 *  - KPREG_LoadNewBinary and KPREG_LoadNewString allocate a block for the data and hand
 *    it to the caller, who frees it with HeapFree(GetProcessHeap(), 0, p) (any C runtime
 *    will do). The size of LoadNewBinary and the length of KPREG_LoadNewStringW are in
 *    bytes, stored zeros included (an odd last byte left out); the length place of
 *    LoadNewString may be NULL. A wide text block always holds two zero characters behind
 *    the stored data, so that a text or a multi-string ends.
 *  - The narrow string loads (KPREG_LoadStringA, capacity in bytes, and
 *    KPREG_LoadNewStringA) narrow the text character to byte: they fail on an empty text
 *    and on any character above U+00FF, and give only the first text of a multi-string.
 *    The length of KPREG_LoadNewStringA is that of the stored value in characters, its
 *    zeros included, not that of the narrow copy.
 *
 * Export: KPREG_ExportKey(key, file, security) saves the key with its values and whole
 * sub-tree to a new hive file in the system's latest format; security (may be NULL)
 * applies to the file. The save needs the backup privilege ("SeBackupPrivilege") in the
 * process token: when it is held but disabled, the call enables it for the save and
 * disables it afterwards; when it is enabled already, it stays so. While the save runs
 * the privilege is enabled for the whole process; exports running at the same time in
 * one process share it, and the last one to end puts it back as the first found it. The
 * export is all or nothing: the hive is written under a name of its own in the file's
 * folder (~kpreg-<process>-<thread>-<n>.tmp) and then given the caller's name in one step
 * that never replaces a file (MoveFileExW without MOVEFILE_REPLACE_EXISTING). An export
 * that fails removes its own file and leaves nothing under the caller's name, so the next
 * export to it can succeed; of exports racing for one name exactly one gets it, the others
 * ERROR_ALREADY_EXISTS. An existing file of that name is the caller's and never touched.
 * Results: 0 when saved; ERROR_ALREADY_EXISTS for a name that is taken, with the file
 * left as it was; what the save or the rename returned when it failed; the error of putting the privilege back when that failed, which leaves the
 * privilege enabled (a file already written stays); 1300
 * (ERROR_NOT_ALL_ASSIGNED) when the token does not hold the privilege, with no file
 * written; the error of a token call that failed (ERROR_INVALID_FUNCTION when a system
 * call failed without giving an error: a failure is never 0); ERROR_INVALID_HANDLE for a
 * NULL key and ERROR_INVALID_PARAMETER for a NULL file name (or a narrow one that is
 * empty), both before anything is done.
 */
#ifndef KPREGISTRY64_H
#define KPREGISTRY64_H

#ifdef _WIN32
#include <windows.h>
#else
#include <w32layer/types.h>
/* What windows.h gives a Windows host: the predefined root keys, value types and access
   rights, and the process heap that frees the LoadNew blocks. The Linux build is linked
   against libw32layer.so, which must be found at run time beside the .so files or on
   the library path. */
#include <w32layer/kernel.h>
#include <w32layer/registry.h>
#endif

/* A wide literal of the type WCHAR on either build: KP_WIDE("text") is L"text" on
   Windows and u"text" on the Linux build, where WCHAR is 16 bits and L"..." is not. */
#ifndef KP_WIDE
#ifdef _WIN32
#define KP_WIDE_(text) L##text
#else
#define KP_WIDE_(text) u##text
#endif
#define KP_WIDE(text) KP_WIDE_(text)
#endif

#ifdef __cplusplus
extern "C" {
#endif

void KPREG_CloseA(HKEY key);
void KPREG_CloseW(HKEY key);
HKEY KPREG_ConnectA(HKEY key, LPCSTR machine);
HKEY KPREG_ConnectW(HKEY key, LPCWSTR machine);
HKEY KPREG_CreateA(HKEY key, LPCSTR subkey, REGSAM access);
HKEY KPREG_CreateW(HKEY key, LPCWSTR subkey, REGSAM access);
unsigned char KPREG_DeleteSubKeysA(HKEY key);
unsigned char KPREG_DeleteSubKeysW(HKEY key);
unsigned char KPREG_DeletelKeyA(HKEY key, LPCSTR subkey, LPCSTR value);
unsigned char KPREG_DeletelKeyW(HKEY key, LPCWSTR subkey, LPCWSTR value);
LONG KPREG_ExportKeyA(HKEY key, LPCSTR file, LPSECURITY_ATTRIBUTES security);
LONG KPREG_ExportKeyW(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security);
unsigned char KPREG_LoadBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE* buffer, DWORD capacity);
unsigned char KPREG_LoadBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity);
unsigned char KPREG_LoadNewBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE** data, DWORD* size);
unsigned char KPREG_LoadNewBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size);
unsigned char KPREG_LoadNewStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPSTR* text, DWORD* length);
unsigned char KPREG_LoadNewStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length);
unsigned char KPREG_LoadNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* number);
unsigned char KPREG_LoadNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number);
unsigned char KPREG_LoadStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPSTR buffer, DWORD capacity);
unsigned char KPREG_LoadStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity);
HKEY KPREG_OpenA(HKEY key, LPCSTR subkey, REGSAM access);
HKEY KPREG_OpenW(HKEY key, LPCWSTR subkey, REGSAM access);
unsigned char KPREG_SaveBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, const BYTE* data, DWORD size);
unsigned char KPREG_SaveBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, const BYTE* data, DWORD size);
unsigned char KPREG_SaveExpandedStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text);
unsigned char KPREG_SaveExpandedStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text);
unsigned char KPREG_SaveMultiStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text);
unsigned char KPREG_SaveMultiStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR list);
unsigned char KPREG_SaveNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD number);
unsigned char KPREG_SaveNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD number);
unsigned char KPREG_SaveStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text);
unsigned char KPREG_SaveStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text);

#ifdef __cplusplus
}
#endif

#endif
