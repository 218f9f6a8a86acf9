// The process and thread identifiers: the host's own.
#include <sys/syscall.h>
#include <unistd.h>

#include "internal.h"

using namespace w32layer::detail;

extern "C" {

DWORD WINAPI GetCurrentProcessId(void) {
  Enter("GetCurrentProcessId");  // cannot fail: a fault is ignored
  return static_cast<DWORD>(getpid());
}

DWORD WINAPI GetCurrentThreadId(void) {
  Enter("GetCurrentThreadId");  // cannot fail: a fault is ignored
  return static_cast<DWORD>(syscall(SYS_gettid));
}

}  // extern "C"
