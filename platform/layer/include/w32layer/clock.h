/* The system time and the high-resolution performance counter. */
#ifndef W32LAYER_CLOCK_H
#define W32LAYER_CLOCK_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's real-time clock as 100-nanosecond intervals since 1601 (UTC), the unit of the
   file times; later by the span of a live SystemClockAhead (control_clock.h). Traced; it
   cannot fail. */
void WINAPI GetSystemTimeAsFileTime(LPFILETIME systemTimeAsFileTime);

/* The host's monotonic clock in nanoseconds, and its frequency of 10^9 a second. A null
   pointer: FALSE with 998 (ERROR_NOACCESS). Not traced: timing code calls them in loops. */
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* performanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);

#ifdef __cplusplus
}
#endif

#endif
