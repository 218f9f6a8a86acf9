// The error code of a system call that failed, shared by both libraries. A call may fail
// without leaving an error (its last error still 0); that is still a failure, and never
// reported as success.
#pragma once

#include <win32.h>

inline DWORD AsFailure(DWORD error) { return error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION; }

// The thread's last error after a failed call, as a failure.
inline DWORD FailureError() { return AsFailure(GetLastError()); }
