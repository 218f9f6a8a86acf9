#include "random_bits.h"

#include <win32.h>

#include <atomic>
#include <cstdint>

namespace {

// The finaliser of SplitMix64: every input bit reaches every output bit.
unsigned long long Mix(unsigned long long x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::atomic<unsigned long long> g_calls{0};

}  // namespace

unsigned long long UnpredictableBits() {
  unsigned long long bits = 0;
  if (RtlGenRandom(&bits, sizeof bits)) return bits;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const int frame = 0;
  bits = Mix(static_cast<unsigned long long>(counter.QuadPart));
  bits = Mix(bits ^ reinterpret_cast<std::uintptr_t>(&frame));
  bits = Mix(bits ^ reinterpret_cast<std::uintptr_t>(&g_calls));
  bits = Mix(bits ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32 | GetCurrentThreadId()));
  return Mix(bits ^ g_calls++);
}
