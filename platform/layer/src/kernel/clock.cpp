// The system time as a file time, and the performance counter.
#include <atomic>
#include <ctime>

#include <w32layer/control_clock.h>

#include "internal.h"

using namespace w32layer::detail;

namespace {

// Seconds between 1601-01-01 and 1970-01-01, the two epochs.
constexpr long long kEpochDifference = 11644473600LL;

std::atomic<long long> g_ahead_seconds{0};

}  // namespace

namespace w32layer {

SystemClockAhead::SystemClockAhead(std::chrono::seconds ahead) : ahead_(ahead) { g_ahead_seconds += ahead_.count(); }
SystemClockAhead::~SystemClockAhead() { g_ahead_seconds -= ahead_.count(); }

}  // namespace w32layer

extern "C" {

void WINAPI GetSystemTimeAsFileTime(LPFILETIME systemTimeAsFileTime) {
  Enter("GetSystemTimeAsFileTime");  // cannot fail: a fault is ignored
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long long ticks =
      static_cast<unsigned long long>(now.tv_sec + kEpochDifference + g_ahead_seconds.load()) * 10000000ULL +
      static_cast<unsigned long long>(now.tv_nsec) / 100;
  systemTimeAsFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
  systemTimeAsFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* performanceCount) {
  if (!performanceCount) return FailWith(ERROR_NOACCESS);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  performanceCount->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FailWith(ERROR_NOACCESS);
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

}  // extern "C"
