// The frame of every exported function: the call's key object lives for the whole call,
// and no exception leaves the library. Whatever a body throws (only an allocation can)
// becomes the entry point's failure result.
#pragma once

#include <win32.h>

#include "flag_exports.h"
#include "reg_key.h"

namespace KPWinRegistry {

// The truth value of the deletions, loads and saves: exactly 1 or 0. The public header
// declares it as one byte (unsigned char), but many hosts read the whole return register
// (an int-typed foreign call, a 4-byte bool), and a one-byte return leaves the bits above
// the low byte as the body left them. So the definitions return a 64-bit integer, which
// the calling convention of both builds delivers whole in the return register: the low
// byte is the declared flag, everything above it zero. Translation units of the library
// therefore never include the public header (its declarations would conflict).
template <class Reg, class Body>
Flag FlagEntry(Body&& body) noexcept {
  try {
    Reg frame;
    return body() ? Flag{1} : Flag{0};
  } catch (...) {
    return 0;
  }
}

// The same flag for the exports that say why they failed: the body yields a system error
// code, 0 for success, and a failure's code becomes the thread's last error. It is set
// only after the body has ended, so that nothing the body closes on its way out (a key
// handle) can change it; a failed allocation is ERROR_NOT_ENOUGH_MEMORY.
template <class Reg, class Body>
Flag ErrorFlagEntry(Body&& body) noexcept {
  DWORD error = ERROR_SUCCESS;
  try {
    Reg frame;
    error = body();
  } catch (...) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (error == ERROR_SUCCESS) return 1;
  SetLastError(error);
  return 0;
}

// Open, create and connect: the new handle, or null.
template <class Reg, class Body>
HKEY KeyEntry(Body&& body) noexcept {
  try {
    Reg frame;
    return body();
  } catch (...) {
    return nullptr;
  }
}

// The key export: a system error code, 0 for success.
template <class Reg, class Body>
LONG CodeEntry(Body&& body) noexcept {
  try {
    Reg frame;
    return body();
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

template <class Reg, class Body>
void PlainEntry(Body&& body) noexcept {
  try {
    Reg frame;
    body();
  } catch (...) {
  }
}

}  // namespace KPWinRegistry
