// A small timing harness used by both builds: each case runs beside its baseline in the
// same process, their samples interleaved, and the ratio of their medians is reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

// What one side of a comparison does. `run` is timed; `setup` and `teardown` run
// untimed around every sample, or around every call of a case that is not repeatable, so
// that work which consumes its input (a deletion) is measured on fresh input each time.
struct Side {
  std::function<void()> run;
  std::function<void()> setup = [] {};
  std::function<void()> teardown = [] {};
};

struct Comparison {
  std::string family;
  std::string name;  // "what the library does vs what the baseline does"
  Side library;
  Side bare;
  double goal = 0;  // the largest acceptable ratio; 0: shown, not judged
  double most_ns = 0;  // the largest acceptable median of the library side; 0: none
  // How many of the calls measured one run makes: the table gives the time per call.
  int calls_per_run = 1;
  // Rows of one series measure the same work at growing sizes; the table fits how each
  // side's time grows with the size (the exponent of a power law).
  std::string series;
  double size = 0;
  // Whether `run` may be repeated without a new setup; otherwise every call gets its own
  // setup and teardown, and only the calls themselves are timed.
  bool repeatable = true;
};

struct Options {
  int repetitions = 11;
  double sample_seconds = 0.02;  // the least time the timed calls of a sample last
  bool smoke = false;            // one repetition of one call: only that every case works
  std::string filter;            // only cases whose name holds this text
};

struct Timing {
  double median_ns = 0;
  double min_ns = 0;
};

struct Result {
  const Comparison* comparison;
  Timing library;
  Timing bare;
  double Ratio() const { return bare.median_ns > 0 ? library.median_ns / bare.median_ns : 0; }
  double MinRatio() const { return bare.min_ns > 0 ? library.min_ns / bare.min_ns : 0; }
  bool Holds() const {
    return (comparison->goal <= 0 || Ratio() <= comparison->goal) &&
           (comparison->most_ns <= 0 || library.median_ns <= comparison->most_ns);
  }
  bool Judged() const { return comparison->goal > 0 || comparison->most_ns > 0; }
};

// Keeps the compiler from dropping work whose result nobody reads.
template <class T>
inline void KeepAlive(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Fails the run with a message: a case whose calls fail measures nothing. The message
// is taken as it is, so that a timed call with a literal message builds no string.
[[noreturn]] void Fail(const std::string& message);
template <class What>
inline void Check(bool condition, const What& what) {
  if (!condition) Fail(std::string(what));
}

Result Measure(const Comparison& comparison, const Options& options);
void PrintTable(const std::vector<Result>& results, const std::string& build);

}  // namespace bench
