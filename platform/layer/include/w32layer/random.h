/* Random bytes from the system, as advapi32 gives them: RtlGenRandom, exported under the
   name SystemFunction036. */
#ifndef W32LAYER_RANDOM_H
#define W32LAYER_RANDOM_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the buffer with bytes from the host's random generator: TRUE, or FALSE when the
   host gives none (the buffer is then left as it may be). It sets no last error. Traced
   with its length; a fault makes it return FALSE. */
BOOLEAN WINAPI SystemFunction036(PVOID randomBuffer, ULONG randomBufferLength);
#define RtlGenRandom SystemFunction036

#ifdef __cplusplus
}
#endif

#endif
