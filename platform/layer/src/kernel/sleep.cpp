// Sleep: the calling thread waits.
#include <cerrno>
#include <ctime>

#include "internal.h"

using namespace w32layer::detail;

extern "C" void WINAPI Sleep(DWORD milliseconds) {
  Enter("Sleep", milliseconds);  // cannot fail: a fault is ignored
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // Woken by a signal, it sleeps the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
