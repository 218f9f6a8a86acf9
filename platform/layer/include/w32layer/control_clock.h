// Control of the layer's system time for tests: files made now look older by the span.
#pragma once

#include <chrono>

namespace w32layer {

// While it lives, GetSystemTimeAsFileTime reports the host's time plus `ahead`; the file
// times stay the host's. Scopes nest and add up.
class SystemClockAhead {
 public:
  explicit SystemClockAhead(std::chrono::seconds ahead);
  ~SystemClockAhead();
  SystemClockAhead(const SystemClockAhead&) = delete;
  SystemClockAhead& operator=(const SystemClockAhead&) = delete;

 private:
  std::chrono::seconds ahead_;
};

}  // namespace w32layer
