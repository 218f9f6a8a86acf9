/* Process-wide basics: last error, text lengths, the process heap, modules and their
   procedures, string resources, case mapping. */
#ifndef W32LAYER_KERNEL_H
#define W32LAYER_KERNEL_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

/* 0 for null and for a value below 0x10000, which is never read: Windows' lstrlen gives 0
   for a pointer it cannot read. */
int WINAPI lstrlenA(LPCSTR text);
int WINAPI lstrlenW(LPCWSTR text);

/* The host's process id, and the calling thread's id (its kernel thread id), never 0.
   Traced; they cannot fail. */
DWORD WINAPI GetCurrentProcessId(void);
DWORD WINAPI GetCurrentThreadId(void);

/* The calling thread waits for the given time (0: it only yields). Traced as Sleep(10);
   it cannot fail. */
#define INFINITE 0xFFFFFFFF
void WINAPI Sleep(DWORD milliseconds);

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
HANDLE WINAPI GetProcessHeap(void);
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block);
SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

/* ---- Modules ----
   Two modules are known: the main module (a null name) and ntdll.dll (named so, or
   "ntdll", in any case), whose procedures are NtQueryKey and NtDeleteKey (see
   registry.h), and NtOpenFile, NtQueryObject, NtClose and RtlNtStatusToDosError (see
   nt_file.h). Any other name gives null with ERROR_MOD_NOT_FOUND. GetProcAddress finds
   them by their exact names in ntdll.dll; any other name, an ordinal, or a procedure of the main module gives
   null with ERROR_PROC_NOT_FOUND, and a module that is neither of the two null with
   ERROR_MOD_NOT_FOUND. Trace lines show a module as a pointer and a procedure's name
   as a text, or as #n for an ordinal. */
typedef INT_PTR(WINAPI* FARPROC)(void);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity);
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);

#define LOCALE_NAME_USER_DEFAULT ((LPCWSTR)0)
#define LCMAP_LOWERCASE 0x00000100
#define LCMAP_UPPERCASE 0x00000200
int WINAPI LCMapStringEx(LPCWSTR locale, DWORD flags, LPCWSTR source, int sourceCount,
                         LPWSTR destination, int destinationCount, LPVOID versionInformation,
                         LPVOID reserved, LONG_PTR sortHandle);

/* Narrow text to UTF-16 in the ANSI code page, 1252 (CP_ACP, or 1252 by number; any other
   code page gives 87). A count of -1 converts up to and including the terminator; a
   capacity of 0 asks for the units needed. */
#define CP_ACP 0
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int bytes, LPWSTR wide, int units);

/* Ordinal comparison, unit by unit. A length of -1 reads up to the terminator. With
   ignoreCase both sides are upper-cased first by the simple Unicode mapping of each UTF-16
   unit, as the file system compares names: U+0131 and U+017F stay apart from 'I' and 'S'.
   Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 with 87 for a null text or a
   length below -1. */
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
int WINAPI CompareStringOrdinal(LPCWCH string1, int count1, LPCWCH string2, int count2, BOOL ignoreCase);

#ifdef __cplusplus
}
#endif

#endif
