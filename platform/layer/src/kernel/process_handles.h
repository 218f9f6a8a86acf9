// Handles of other processes (OpenProcess), for the closing of kernel handles.
#pragma once

#include <w32layer/types.h>

namespace w32layer::detail {

bool IsProcessHandle(HANDLE handle);
// Closes a process handle: false when the value is none.
bool CloseProcessHandle(HANDLE handle);

}  // namespace w32layer::detail
