// The frame of every exported function: the call's key object lives for the whole call,
// no exception leaves the library, and a failure leaves its reason as the thread's last
// error. Each body yields a system error code, 0 for success; the frame sets the last
// error from it only after the body has ended, so that nothing the body closes on its
// way out (a key handle) can change it. A success leaves the last error as it was. A
// failed allocation (the only exception a body can raise) is ERROR_NOT_ENOUGH_MEMORY.
#pragma once

#include <win32.h>

#include "failure_error.h"
#include "flag_exports.h"
#include "reg_key.h"

namespace KPWinRegistry {

// Puts the thread's last error back as the caller left it, unless the call failed:
// the system calls a body makes on its way to a success leave codes of their own.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : saved_(GetLastError()) {}
  void Restore() const { SetLastError(saved_); }

 private:
  DWORD saved_;
};

// Runs the body in the frame: its error code, or that of an exception.
template <class Reg, class Body>
DWORD RunBody(Body&& body) noexcept {
  const LastErrorKeeper caller;
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
  try {
    Reg frame;
    error = static_cast<DWORD>(body());
  } catch (...) {
  }
  if (error == ERROR_SUCCESS) caller.Restore();  // after the frame has closed its key
  return error;
}

// The failure's code as the thread's last error; yields whether the call succeeded.
inline bool Succeeded(DWORD error) {
  if (error == ERROR_SUCCESS) return true;
  SetLastError(error);
  return false;
}

// The truth value of the deletions, loads and saves: exactly 1 or 0. The public header
// declares it as one byte (unsigned char), but many hosts read the whole return register
// (an int-typed foreign call, a 4-byte bool), and a one-byte return leaves the bits above
// the low byte as the body left them. So the definitions return a 64-bit integer, which
// the calling convention of both builds delivers whole in the return register: the low
// byte is the declared flag, everything above it zero. Translation units of the library
// therefore never include the public header (its declarations would conflict).
template <class Reg, class Body>
Flag FlagEntry(Body&& body) noexcept {
  return Succeeded(RunBody<Reg>(body)) ? Flag{1} : Flag{0};
}

// Open, create and connect: the body stores the new handle in its place and yields the
// error code; the handle, or null. A success without a handle is still a failure.
template <class Reg, class Body>
HKEY KeyEntry(Body&& body) noexcept {
  HKEY key = nullptr;
  const DWORD error = RunBody<Reg>([&] { return body(key); });
  if (error == ERROR_SUCCESS && key) return key;
  Succeeded(AsFailure(error));
  return nullptr;
}

// The key export: a system error code, 0 for success; a failure's code is also left as
// the last error.
template <class Reg, class Body>
LONG CodeEntry(Body&& body) noexcept {
  const DWORD error = RunBody<Reg>(body);
  Succeeded(error);
  return static_cast<LONG>(error);
}

template <class Reg, class Body>
void PlainEntry(Body&& body) noexcept {
  const LastErrorKeeper caller;
  try {
    Reg frame;
    body();
  } catch (...) {
  }
  caller.Restore();
}

}  // namespace KPWinRegistry
