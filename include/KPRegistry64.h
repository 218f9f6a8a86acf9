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
 * as a 32- or 64-bit integer reads the same value. Handles the library opens for its own
 * use are closed before it returns; the caller's key is never closed.
 *
 * Last error: every function but KPREG_Close leaves the reason of a failure as the
 * thread's last error (GetLastError), set once the call has ended; a success leaves it as
 * it found it. The reason is the registry's status as the system returned it (a missing
 * key or value ERROR_FILE_NOT_FOUND, a handle without the right ERROR_ACCESS_DENIED, a
 * NULL key ERROR_INVALID_HANDLE, ...), or one of the library's own:
 * ERROR_INVALID_PARAMETER (87) for an argument refused before any registry call (a
 * pointer below 0x10000, a NULL place, buffer or text the function needs, an empty
 * narrow text, a size query without a place for the length); ERROR_ACCESS_DENIED (5) for
 * a key that no deletion empties; ERROR_INVALID_HANDLE (6) for a NULL key without a
 * sub-key name; ERROR_INVALID_DATA (13) for a value of another type or size than the
 * load takes; ERROR_MORE_DATA (234) for a value that the caller's buffer cannot hold. A
 * failure is never 0: ERROR_INVALID_FUNCTION (1) when the system failed without a code.
 *
 * Keys:
 *  - KPREG_Open / KPREG_Create open (create: open or create, not volatile) the sub-key,
 *    or, for a NULL name, the key itself, with the given access. Create does not tell
 *    whether the key existed. Last error after NULL: the system's status; 87 for a name
 *    refused.
 *  - KPREG_Connect(root, machine) connects to a predefined root key of another computer,
 *    or of this one for a NULL machine name. Note the order: the key comes first. Last
 *    error after NULL: the system's status (ERROR_BAD_NETPATH, 53, for an unknown
 *    computer); 87 for a name refused.
 *  - KPREG_Close closes a handle; NULL does nothing. It leaves no last error.
 *  - KPREG_DeleteSubKeys removes every sub-key of the key with everything below it; the
 *    key and its own values stay. The key needs KEY_READ access; every sub-key must open
 *    for KEY_READ | KEY_WRITE | DELETE. It answers 1 only when, at its end, the key has no
 *    sub-keys: each key of the tree is listed again until a listing comes back empty, so
 *    sub-keys that another thread or process adds meanwhile go too. One key is listed
 *    again at most 64 times: a key that keeps gaining sub-keys fails the call with
 *    ERROR_KEY_HAS_CHILDREN (1020). A sub-key that another party deletes first counts as
 *    deleted. Any other failure ends the call with 0, and what was removed before it
 *    stays removed; ERROR_KEY_DELETED (1018) when the key itself was deleted meanwhile.
 *  - KPREG_DeletelKey(key, subkey, value): with a value name, deletes that value (of the
 *    sub-key, when one is named; the sub-key stays). Without one, deletes the sub-key with
 *    its whole tree, or with no sub-key name the key itself. What decides is whether the
 *    key to delete allows its deletion (DELETE in its security), not the handle's rights:
 *    a handle opened with KEY_READ | KEY_WRITE will do. A key that does not allow it is
 *    refused with 0 before anything below it is deleted. The tree goes as
 *    KPREG_DeleteSubKeys takes it, then the key: a key that gains a sub-key just before
 *    its own deletion is listed again. Once opened, a key that another party deletes
 *    meanwhile counts as deleted (1).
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
 *  - Last error of the deletions: 5 for a key never emptied (also one whose name cannot
 *    be read); 6 for a NULL key; 2 for a missing sub-key or value; ERROR_PROC_NOT_FOUND
 *    (127) when ntdll's NtDeleteKey cannot be found; 1020 for a key that kept gaining
 *    sub-keys; otherwise the system's error of the step that failed (ERROR_ACCESS_DENIED
 *    for a key whose security refuses it). The narrow forms behave the same.
 *  - A wide text pointer below 0x10000 holds no text: every W function gives its failure
 *    result without reading it (NULL where NULL is allowed keeps its meaning), as the A
 *    functions do. So does a place for a result, or data to save, below 0x10000 (87).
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
 *  - Last error of the loads: 2 for a missing key or value (otherwise the system's
 *    status); 13 for another type, and for a number of another size; 234 when the value
 *    or text does not fit the buffer; 87 for a NULL buffer or place; the narrow string
 *    loads 1113 (ERROR_NO_UNICODE_TRANSLATION) for a character above U+00FF and 13 for
 *    an empty text. Of the saves: the system's status (5 for a handle without KEY_SET_VALUE); 87
 *    for a NULL text, NULL data with a size other than 0, or an empty narrow text.
 *
 * Listing, types, 64-bit numbers and deleting an empty key (ordinals 35 to 46). These
 * name their key as the loads do (the sub-key opened for KEY_READ, never created; the
 * Qword save creates it for KEY_WRITE) and leave the last error as all functions do; the
 * codes of each are given here.
 *  - KPREG_EnumSubKey(key, subkey, index, name, capacity, length) and
 *    KPREG_EnumValue(..., length, type): the name of the index-th sub-key or value (and
 *    its type, when type is not NULL). capacity counts units (W: characters, A: bytes)
 *    with the terminator; *length receives the name's length without it, also when the
 *    buffer is too small, which fails with ERROR_MORE_DATA and leaves the buffer as it
 *    was. A NULL name buffer is a size query: it succeeds, giving the length (and type).
 *    Past the last one: ERROR_NO_MORE_ITEMS. Sub-keys come in the system's order, values
 *    in the order the system keeps them; the unnamed value lists as the empty name. A key
 *    that changes while it is listed shifts the indices: a name may be missed or come
 *    twice, but every name given is one the key held. The A forms narrow the name
 *    character to byte and fail with ERROR_NO_UNICODE_TRANSLATION above U+00FF.
 *  - KPREG_QueryValue(key, subkey, value, type, size): whether the value exists
 *    (ERROR_FILE_NOT_FOUND when not), with its type and stored size in bytes; the data
 *    are not read. type and size may be NULL.
 *  - KPREG_SaveQword stores REG_QWORD, 8 bytes in the machine's order. KPREG_LoadQword
 *    reads only a REG_QWORD of exactly 8 bytes; another type or size fails with
 *    ERROR_INVALID_DATA, *number untouched.
 *  - KPREG_DeleteKeyIfEmpty(key, subkey) deletes the sub-key (NULL: the key itself) only
 *    when it has no sub-keys and no values: ERROR_KEY_HAS_CHILDREN otherwise, the key
 *    untouched. The key is opened as itself for DELETE | KEY_QUERY_VALUE (a link as the
 *    link, which holds its target's name as a value, so a link is never deleted and its
 *    target never touched), its values are counted on that handle and it is deleted
 *    through it, by the system's deletion that refuses a key with sub-keys in the same
 *    step: a sub-key created meanwhile is never lost, and that refusal is told as
 *    ERROR_KEY_HAS_CHILDREN too, also when the sub-key has gone again since. A value
 *    created in the key between the count and the deletion is deleted with it; a writer
 *    that must not lose values keeps them in sub-keys of its own. ERROR_ACCESS_DENIED only
 *    for roots, hive roots and the other keys that no deletion empties (see the deletions
 *    above), refused before anything is asked of the system's deletion.
 *
 * Export: KPREG_ExportKey(key, file, security) saves the key with its values and whole
 * sub-tree to a new hive file in the system's latest format; security (may be NULL)
 * applies to the file. The save needs the backup privilege ("SeBackupPrivilege") in the
 * process token: when it is held but disabled, the call enables it for the save and
 * disables it afterwards; when it is enabled already, it stays so. While the save runs
 * the privilege is enabled for the whole process; exports running at the same time in
 * one process share it, and the last one to end puts it back as the first found it. The
 * export is all or nothing: the hive is written under a name of its own in the file's
 * folder, in the extended-length form so that no limit of ordinary paths applies to it
 * (~kpreg-<process id>-<16 hex digits of random bits>.tmp), and then given the caller's
 * name in one step that never replaces a file (MoveFileExW without
 * MOVEFILE_REPLACE_EXISTING). An export that fails removes its own file and leaves nothing
 * under the caller's name, so the next export to it can succeed; of exports racing for one
 * name exactly one gets it, the others ERROR_ALREADY_EXISTS (names compared as the file
 * system compares them). An existing file of that name is the caller's and never touched.
 * An export crashed or killed part-way leaves its file at most; every export first
 * removes, in its folder, the files named exactly as its own whose process no longer runs
 * or that nothing has made, written or changed for five minutes, each through a handle of
 * its own that shares nothing (a link, a directory or a file in use by such a name stays).
 * Leftovers never make an export fail.
 * Results: 0 when saved; ERROR_ALREADY_EXISTS for a name that is taken, with the file
 * left as it was; what the save or the rename returned when it failed; the error of putting the privilege back when that failed, which leaves the
 * privilege enabled (a file already written stays); 1300
 * (ERROR_NOT_ALL_ASSIGNED) when the token does not hold the privilege, with no file
 * written; the error of a token call that failed (ERROR_INVALID_FUNCTION when a system
 * call failed without giving an error: a failure is never 0); ERROR_INVALID_HANDLE for a
 * NULL key and ERROR_INVALID_PARAMETER for a NULL file name (or a narrow one that is
 * empty), both before anything is done. Last error: the result, when it is not 0.
 */
#ifndef KPREGISTRY64_H
#define KPREGISTRY64_H

#ifdef _WIN32
#include <windows.h>
#else
#include <w32layer/types.h>
/* What windows.h gives a Windows host: the predefined root keys, value types and access
   rights, the process heap that frees the LoadNew blocks, GetLastError, SetLastError and
   the ERROR_ codes. The Linux build is linked against libw32layer.so, which must be
   found at run time beside the .so files or on the library path. */
#include <w32layer/errors.h>
#include <w32layer/kernel.h>
#include <w32layer/registry.h>
#endif

/* A wide literal of the type WCHAR on either build: KP_WIDE("text") is L"text" on
   Windows and u"text" on the Linux build, where WCHAR is 16 bits and L"..." is not. */
#ifndef KP_WIDE
#ifdef _WIN32
#define KP_WIDE_(text) L##text
#define KP_WIDE(text) KP_WIDE_(text)
#elif defined(W32LAYER_WIDE_C99)
/* C99 has no u"...": a WCHAR copy that lives until the end of the enclosing block. */
#define KP_WIDE(text) W32LAYER_WIDE_C99(text)
#else
#define KP_WIDE_(text) u##text
#define KP_WIDE(text) KP_WIDE_(text)
#endif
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
unsigned char KPREG_DeleteKeyIfEmptyA(HKEY key, LPCSTR subkey);
unsigned char KPREG_DeleteKeyIfEmptyW(HKEY key, LPCWSTR subkey);
unsigned char KPREG_EnumSubKeyA(HKEY key, LPCSTR subkey, DWORD index, LPSTR name, DWORD capacity, DWORD* length);
unsigned char KPREG_EnumSubKeyW(HKEY key, LPCWSTR subkey, DWORD index, LPWSTR name, DWORD capacity, DWORD* length);
unsigned char KPREG_EnumValueA(HKEY key, LPCSTR subkey, DWORD index, LPSTR name, DWORD capacity, DWORD* length,
                               DWORD* type);
unsigned char KPREG_EnumValueW(HKEY key, LPCWSTR subkey, DWORD index, LPWSTR name, DWORD capacity, DWORD* length,
                               DWORD* type);
unsigned char KPREG_LoadQwordA(HKEY key, LPCSTR subkey, LPCSTR value, UINT64* number);
unsigned char KPREG_LoadQwordW(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64* number);
unsigned char KPREG_QueryValueA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* type, DWORD* size);
unsigned char KPREG_QueryValueW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* type, DWORD* size);
unsigned char KPREG_SaveQwordA(HKEY key, LPCSTR subkey, LPCSTR value, UINT64 number);
unsigned char KPREG_SaveQwordW(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64 number);

#ifdef __cplusplus
}
#endif

#endif
