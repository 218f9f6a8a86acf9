/* Windows base types with their Windows widths, for code built against the layer.
   Plain C, so that the public headers of the libraries can use it too. */
#ifndef W32LAYER_TYPES_H
#define W32LAYER_TYPES_H

#include <stddef.h>
#include <stdint.h>

/* What GNU compilers accept beyond the chosen standard (the anonymous members below), so
   that a host's -pedantic build of these headers stays quiet, as with the system's own. */
#ifdef __GNUC__
#define W32LAYER_EXTENSION __extension__
#else
#define W32LAYER_EXTENSION
#endif

typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef char CCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t UINT64;
typedef uint64_t DWORD64;
typedef uint64_t QWORD;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef intptr_t LONG_PTR;
typedef intptr_t INT_PTR;
typedef size_t SIZE_T;
typedef int32_t HRESULT;
typedef uint32_t ACCESS_MASK;
typedef uint32_t REGSAM;
typedef int32_t LSTATUS;

/* UTF-16 code unit: a distinct 16-bit type in C++, its C equivalent otherwise. */
#ifdef __cplusplus
typedef char16_t WCHAR;
#else
typedef uint_least16_t WCHAR;
#endif

/* C before C11 has no 16-bit literal: W32LAYER_WIDE_C99("text") converts a UTF-8 literal
   into a WCHAR array that lives until the end of the enclosing block (so not for static
   initializers). sizeof(text) units always suffice: no UTF-8 sequence is shorter than
   its UTF-16 form, and each invalid byte becomes one U+FFFD. */
#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L && \
    __STDC_VERSION__ < 201112L
static inline const WCHAR *w32layer_widen_literal_(WCHAR *out, const char *text) {
  const unsigned char *in = (const unsigned char *)text;
  WCHAR *at = out;
  while (*in) {
    unsigned long code = *in;
    int more = code >= 0xF0 && code < 0xF5 ? 3 : code >= 0xE0 ? 2 : code >= 0xC2 ? 1 : 0;
    int i;
    if (code >= 0x80 && (more == 0 || code >= 0xF5)) {
      *at++ = 0xFFFD;
      ++in;
      continue;
    }
    code &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    for (i = 1; i <= more && (in[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (in[i] & 0x3F);
    if (i <= more) {
      *at++ = 0xFFFD;
      ++in;
      continue;
    }
    in += more + 1;
    if (code >= 0x10000) {
      *at++ = (WCHAR)(0xD800 + ((code - 0x10000) >> 10));
      *at++ = (WCHAR)(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      *at++ = (WCHAR)code;
    }
  }
  *at = 0;
  return out;
}
#define W32LAYER_WIDE_C99(text) w32layer_widen_literal_((WCHAR[sizeof(text)]){0}, text)
#endif

typedef void VOID;
typedef void *PVOID, *LPVOID;
typedef const void *LPCVOID;
typedef CHAR *LPSTR, *PSTR;
typedef const CHAR *LPCSTR, *PCSTR;
typedef const CHAR *LPCCH, *PCCH;
typedef WCHAR *LPWSTR, *PWSTR;
typedef const WCHAR *LPCWSTR, *PCWSTR;
typedef BYTE *LPBYTE, *PBYTE;
typedef DWORD *LPDWORD, *PDWORD;
typedef LONG *PLONG;
typedef ULONG *PULONG;
typedef BOOL *LPBOOL, *PBOOL;
typedef BYTE BOOLEAN;
typedef const WCHAR *LPCWCH, *PCWCH;

/* Handles: opaque pointers, distinct types where Windows makes them distinct. */
typedef void *HANDLE;
typedef HANDLE *PHANDLE, *LPHANDLE;
typedef struct HKEY__ *HKEY;
typedef HKEY *PHKEY;
typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HRSRC__ *HRSRC;
typedef HANDLE HGLOBAL;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

/* A signed 64-bit value, also reachable as its two halves. */
typedef union _LARGE_INTEGER {
  W32LAYER_EXTENSION struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID, IID, CLSID, KNOWNFOLDERID;

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

/* Standard and generic access rights, shared by every kind of object. */
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define ACCESS_SYSTEM_SECURITY 0x01000000L
#define MAXIMUM_ALLOWED 0x02000000L
#define GENERIC_ALL 0x10000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_READ 0x80000000L

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define RT_STRING MAKEINTRESOURCEA(6)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#endif
