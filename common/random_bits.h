// Bits that no other process can foresee, for names of the libraries' own.
#pragma once

// 64 bits from the system's random generator (RtlGenRandom). Where it gives none: the
// high-resolution counter, addresses of this call's frame and of the library, the process
// and thread ids and a count of the calls, mixed, which still differ from call to call.
unsigned long long UnpredictableBits();
