#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The time of `calls` runs, in seconds, setups and teardowns not counted.
double Time(const Side& side, long calls, bool repeatable) {
  if (repeatable) {
    side.setup();
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) side.run();
    const auto elapsed = Clock::now() - start;
    side.teardown();
    return Seconds(elapsed);
  }
  Clock::duration elapsed{};
  for (long i = 0; i < calls; ++i) {
    side.setup();
    const auto start = Clock::now();
    side.run();
    elapsed += Clock::now() - start;
    side.teardown();
  }
  return Seconds(elapsed);
}

// One sample: the time per run, in nanoseconds.
double Sample(const Side& side, long calls, bool repeatable) {
  return Time(side, calls, repeatable) * 1e9 / static_cast<double>(calls);
}

// Calls per sample so that one sample lasts about the target time. A case that needs a
// setup per call is probed once: its setups can cost far more than its calls.
long CallsFor(const Side& side, double target, bool repeatable) {
  const long most = repeatable ? 1L << 30 : 1000;
  long calls = 1;
  for (;;) {
    const double seconds = Time(side, calls, repeatable);
    if (seconds >= target || calls >= most) return calls;
    const double wanted = seconds > 0 ? calls * target / seconds * 1.1 : calls * 16.0;
    const long next = static_cast<long>(std::min(wanted, static_cast<double>(most)));
    if (!repeatable) return std::max(calls, next);
    calls = std::max(calls * 2, next);
  }
}

Timing Summarise(std::vector<double> samples, int calls_per_run) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return {median / calls_per_run, samples.front() / calls_per_run};
}

// The least-squares slope of log(time) against log(size): time grows as size^slope.
double Exponent(const std::vector<std::pair<double, double>>& points) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [size, ns] : points) {
    const double x = std::log(size), y = std::log(ns);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double n = static_cast<double>(points.size());
  const double spread = n * sxx - sx * sx;
  return spread > 0 ? (n * sxy - sx * sy) / spread : 0;
}

void PrintScaling(const std::vector<Result>& results) {
  struct Series {
    std::vector<std::pair<double, double>> library, bare;
    std::string sizes;
  };
  std::map<std::string, Series> all;
  std::vector<std::string> order;
  for (const Result& r : results) {
    const Comparison& c = *r.comparison;
    if (c.series.empty() || c.size <= 0) continue;
    if (!all.count(c.series)) order.push_back(c.series);
    Series& s = all[c.series];
    s.library.push_back({c.size, r.library.median_ns});
    s.bare.push_back({c.size, r.bare.median_ns});
    char size[32];
    std::snprintf(size, sizeof size, "%s%g", s.sizes.empty() ? "" : ", ", c.size);
    s.sizes += size;
  }
  if (order.empty()) return;
  std::printf("\nScaling: time ~ size^exponent, fitted over the sizes of each series\n\n");
  std::printf("| series | sizes | library exponent | bare exponent |\n|---|---|---|---|\n");
  for (const std::string& name : order) {
    const Series& s = all[name];
    if (s.library.size() < 2) continue;
    std::printf("| %s | %s | %.2f | %.2f |\n", name.c_str(), s.sizes.c_str(), Exponent(s.library), Exponent(s.bare));
  }
}

std::string Nanoseconds(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  return text;
}

}  // namespace

void Fail(const std::string& message) {
  std::fprintf(stderr, "kpbench: %s\n", message.c_str());
  std::fflush(stdout);
  std::exit(1);
}

Result Measure(const Comparison& comparison, const Options& options) {
  const int repetitions = options.smoke ? 1 : options.repetitions;
  const bool repeatable = comparison.repeatable;
  long library_calls = 1, bare_calls = 1;
  if (!options.smoke) {
    library_calls = CallsFor(comparison.library, options.sample_seconds, repeatable);
    bare_calls = CallsFor(comparison.bare, options.sample_seconds, repeatable);
  }
  std::vector<double> library, bare;
  for (int r = 0; r < repetitions; ++r) {
    // Alternating which side goes first evens out drift between the two.
    if (r % 2 == 0) {
      library.push_back(Sample(comparison.library, library_calls, repeatable));
      bare.push_back(Sample(comparison.bare, bare_calls, repeatable));
    } else {
      bare.push_back(Sample(comparison.bare, bare_calls, repeatable));
      library.push_back(Sample(comparison.library, library_calls, repeatable));
    }
  }
  return {&comparison, Summarise(library, comparison.calls_per_run), Summarise(bare, comparison.calls_per_run)};
}

void PrintTable(const std::vector<Result>& results, const std::string& build) {
  std::printf("\n%s: median of each side (min in brackets), ratio = library / bare\n\n", build.c_str());
  std::printf("| family | case | library | bare | ratio | min ratio | goal |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  int judged = 0, held = 0;
  for (const Result& r : results) {
    const Comparison& c = *r.comparison;
    std::string goal = "-";
    if (r.Judged()) {
      std::string bounds;
      char text[32];
      if (c.goal > 0) std::snprintf(text, sizeof text, "%.2f", c.goal), bounds = text;
      if (c.most_ns > 0) bounds += (bounds.empty() ? "" : " and ") + Nanoseconds(c.most_ns);
      goal = (r.Holds() ? "ok <= " : "MISSED > ") + bounds;
      ++judged;
      held += r.Holds();
    }
    std::printf("| %s | %s | %s (%s) | %s (%s) | %.2f | %.2f | %s |\n", c.family.c_str(), c.name.c_str(),
                Nanoseconds(r.library.median_ns).c_str(), Nanoseconds(r.library.min_ns).c_str(),
                Nanoseconds(r.bare.median_ns).c_str(), Nanoseconds(r.bare.min_ns).c_str(), r.Ratio(),
                r.MinRatio(), goal.c_str());
  }
  PrintScaling(results);
  std::printf("\n%s: %d of %d goals hold\n", build.c_str(), held, judged);
  std::fflush(stdout);
}

}  // namespace bench
