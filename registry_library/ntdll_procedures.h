// The ntdll calls the registry library makes, found by name at run time.
#pragma once

#include "ntdll_lookup.h"

namespace KPWinRegistry {

// NtQueryKey(key, information class, information, length, result length) and
// NtDeleteKey(key); their results are NTSTATUS values, 0 for success.
using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);

}  // namespace KPWinRegistry
