// What the token calls share with the rest of the layer: kernel handle values, their
// kinds and closing, and the state of the process token's privileges.
#pragma once

#include <string_view>

#include <w32layer/token.h>

#include "internal.h"

namespace w32layer::detail {

// A fresh kernel-style handle value (a multiple of 4), never handed out before, so that
// a token and a registry key never share one.
HANDLE NewHandleValue();

// What a handle value refers to, among the kinds of kernel handles the layer hands out.
enum class KernelHandle { None, Process, Token, File, Key };
KernelHandle KindOfHandle(HANDLE handle);
// Closes a kernel handle of any kind (the process pseudo handle stays): false when the
// value is none. Neither traced nor open to faults: CloseHandle's and NtClose's work.
bool CloseKernelHandle(HANDLE handle);

// True when the process token holds the named privilege and it is enabled.
bool ProcessPrivilegeEnabled(std::u16string_view name);

}  // namespace w32layer::detail
