/* Process-wide basics: last error, text lengths, the process heap, string resources,
   case mapping. */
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

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
HANDLE WINAPI GetProcessHeap(void);
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block);
SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

HMODULE WINAPI GetModuleHandleA(LPCSTR name);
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

#ifdef __cplusplus
}
#endif

#endif
