// The frame of every exported function: no exception leaves the library, and a failure
// leaves its reason as the thread's last error. A body yields its result together with
// that reason; the frame sets the last error only after the body has ended, so that
// nothing the body closes on its way out (a search, a handle) can change it. A success
// leaves the last error as the caller left it. Whatever a body throws (only an allocation failure
// can) becomes the failure result with ERROR_NOT_ENOUGH_MEMORY.
#pragma once

#include <win32.h>

#include "failure_error.h"

struct Outcome {
  int result;
  DWORD error;  // 0: a success, which leaves the last error alone
};

inline Outcome Done(int result) { return {result, ERROR_SUCCESS}; }
// A failure, never without a code.
inline Outcome Failed(DWORD error, int result = 0) { return {result, AsFailure(error)}; }
// The failure of the system call just made: its last error, taken before anything else runs.
inline Outcome SystemFailed(int result = 0) { return Failed(GetLastError(), result); }
// The result of a system call or of another export of the library, handed on: nonzero is
// a success; after 0 the last error is the reason the call left.
inline Outcome HandedOn(int result) { return result ? Done(result) : SystemFailed(); }

// A value below 0x10000 where no string-table number is taken, null where a text or a
// place is needed, a capacity of 0: the refusal of an argument.
inline constexpr DWORD kRefusedArgument = ERROR_INVALID_PARAMETER;

template <class F>
int GuardedEntry(F&& body, int failure = 0) noexcept {
  // The system calls a body makes on its way to a success leave codes of their own: a
  // success puts back what the caller had.
  const DWORD caller_error = GetLastError();
  Outcome outcome{failure, ERROR_NOT_ENOUGH_MEMORY};
  try {
    outcome = body();
  } catch (...) {
  }
  SetLastError(outcome.error != ERROR_SUCCESS ? outcome.error : caller_error);
  return outcome.result;
}
