// RtlGenRandom (SystemFunction036): bytes from the host's random generator.
#include <sys/random.h>

#include <cerrno>

#include "internal.h"

using namespace w32layer::detail;

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID randomBuffer, ULONG randomBufferLength) {
  if (Enter("SystemFunction036", randomBufferLength)) return FALSE;
  if (!randomBuffer && randomBufferLength) return FALSE;
  auto* out = static_cast<unsigned char*>(randomBuffer);
  for (ULONG done = 0; done < randomBufferLength;) {
    const ssize_t got = getrandom(out + done, randomBufferLength - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return FALSE;
    done += static_cast<ULONG>(got);
  }
  return TRUE;
}
