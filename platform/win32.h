// The one include of system declarations for the libraries: the Windows SDK on Windows,
// our own Win32 layer elsewhere. Nothing else in the libraries may tell the builds apart.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <ntsecapi.h>  // RtlGenRandom
#else
#include <w32layer/win32.h>
#endif

// Wide literals: UTF-16 in both builds (wchar_t on Windows, char16_t on the layer).
#ifdef _WIN32
#define KPW_(text) L##text
#else
#define KPW_(text) u##text
#endif
#define KPW(text) KPW_(text)
