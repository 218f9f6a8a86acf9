// The flag exports as the library defines them: the public header's one-byte results,
// returned at full width (see Flag in entry_frame.h). Declared once here, so that a
// definition narrowed back to one byte no longer compiles.
#pragma once

#include <win32.h>

#include <cstdint>

namespace KPWinRegistry {
using Flag = UINT64;
static_assert(sizeof(Flag) == sizeof(uint64_t), "the whole 64-bit return register");
}  // namespace KPWinRegistry

extern "C" {
KPWinRegistry::Flag KPREG_DeleteSubKeysA(HKEY key);
KPWinRegistry::Flag KPREG_DeleteSubKeysW(HKEY key);
KPWinRegistry::Flag KPREG_DeletelKeyA(HKEY key, LPCSTR subkey, LPCSTR value);
KPWinRegistry::Flag KPREG_DeletelKeyW(HKEY key, LPCWSTR subkey, LPCWSTR value);
KPWinRegistry::Flag KPREG_LoadBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE* buffer, DWORD capacity);
KPWinRegistry::Flag KPREG_LoadBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity);
KPWinRegistry::Flag KPREG_LoadNewBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE** data, DWORD* size);
KPWinRegistry::Flag KPREG_LoadNewBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size);
KPWinRegistry::Flag KPREG_LoadNewStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPSTR* text, DWORD* length);
KPWinRegistry::Flag KPREG_LoadNewStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length);
KPWinRegistry::Flag KPREG_LoadNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* number);
KPWinRegistry::Flag KPREG_LoadNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number);
KPWinRegistry::Flag KPREG_LoadStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPSTR buffer, DWORD capacity);
KPWinRegistry::Flag KPREG_LoadStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity);
KPWinRegistry::Flag KPREG_SaveBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, const BYTE* data, DWORD size);
KPWinRegistry::Flag KPREG_SaveBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, const BYTE* data, DWORD size);
KPWinRegistry::Flag KPREG_SaveExpandedStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text);
KPWinRegistry::Flag KPREG_SaveExpandedStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text);
KPWinRegistry::Flag KPREG_SaveMultiStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text);
KPWinRegistry::Flag KPREG_SaveMultiStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR list);
KPWinRegistry::Flag KPREG_SaveNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD number);
KPWinRegistry::Flag KPREG_SaveNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD number);
KPWinRegistry::Flag KPREG_SaveStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text);
KPWinRegistry::Flag KPREG_SaveStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text);

// Appended after the first 34.
KPWinRegistry::Flag KPREG_DeleteKeyIfEmptyA(HKEY key, LPCSTR subkey);
KPWinRegistry::Flag KPREG_DeleteKeyIfEmptyW(HKEY key, LPCWSTR subkey);
KPWinRegistry::Flag KPREG_EnumSubKeyA(HKEY key, LPCSTR subkey, DWORD index, LPSTR name, DWORD capacity, DWORD* length);
KPWinRegistry::Flag KPREG_EnumSubKeyW(HKEY key, LPCWSTR subkey, DWORD index, LPWSTR name, DWORD capacity,
                                      DWORD* length);
KPWinRegistry::Flag KPREG_EnumValueA(HKEY key, LPCSTR subkey, DWORD index, LPSTR name, DWORD capacity, DWORD* length,
                                     DWORD* type);
KPWinRegistry::Flag KPREG_EnumValueW(HKEY key, LPCWSTR subkey, DWORD index, LPWSTR name, DWORD capacity,
                                     DWORD* length, DWORD* type);
KPWinRegistry::Flag KPREG_LoadQwordA(HKEY key, LPCSTR subkey, LPCSTR value, UINT64* number);
KPWinRegistry::Flag KPREG_LoadQwordW(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64* number);
KPWinRegistry::Flag KPREG_QueryValueA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* type, DWORD* size);
KPWinRegistry::Flag KPREG_QueryValueW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* type, DWORD* size);
KPWinRegistry::Flag KPREG_SaveQwordA(HKEY key, LPCSTR subkey, LPCSTR value, UINT64 number);
KPWinRegistry::Flag KPREG_SaveQwordW(HKEY key, LPCWSTR subkey, LPCWSTR value, UINT64 number);
}
