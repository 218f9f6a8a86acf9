// What the token calls share with the rest of the layer: kernel handle values and the
// state of the process token's privileges.
#pragma once

#include <string_view>

#include <w32layer/token.h>

#include "internal.h"

namespace w32layer::detail {

// A fresh kernel-style handle value (a multiple of 4), never handed out before, so that
// a token and a registry key never share one.
HANDLE NewHandleValue();

// True when the process token holds the named privilege and it is enabled.
bool ProcessPrivilegeEnabled(std::u16string_view name);

}  // namespace w32layer::detail
