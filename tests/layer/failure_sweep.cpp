#include "layer/failure_sweep.h"

#include <gtest/gtest.h>
#include <w32layer/win32.h>

#include <cstdlib>
#include <optional>

namespace sweep {
namespace {

// No representative call comes near this; a run that does is caught rather than swept
// for ever.
constexpr unsigned kMostCalls = 2000;

std::string NameOf(const std::string& line) { return line.substr(0, line.find('(')); }

// The nth argument (from 0) of a traced call whose arguments hold no ", ".
std::string ArgumentOf(const std::string& line, std::size_t n) {
  std::size_t start = line.find('(') + 1;
  for (std::size_t i = 0; i < n; ++i) {
    start = line.find(", ", start);
    if (start == std::string::npos) return {};
    start += 2;
  }
  const std::size_t end = line.find_first_of(",)", start);
  return line.substr(start, end - start);
}

// A handle or block as the trace shows it ("0x1A0"); nothing for names and NULL.
std::optional<ULONG_PTR> ValueOf(const std::string& text) {
  if (text.rfind("0x", 0) != 0) return std::nullopt;
  return static_cast<ULONG_PTR>(std::strtoull(text.c_str(), nullptr, 16));
}

struct Release {
  const char* function;
  std::size_t argument;  // the one that names what is given back
  void (*again)(ULONG_PTR value);
};
const Release kReleases[] = {
    {"CloseHandle", 0, [](ULONG_PTR v) { CloseHandle(reinterpret_cast<HANDLE>(v)); }},
    {"RegCloseKey", 0, [](ULONG_PTR v) { RegCloseKey(reinterpret_cast<HKEY>(v)); }},
    {"FindClose", 0, [](ULONG_PTR v) { FindClose(reinterpret_cast<HANDLE>(v)); }},
    {"HeapFree", 2, [](ULONG_PTR v) { HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(v)); }},
};

const Release* ReleaseOf(const std::string& function) {
  for (const Release& r : kReleases)
    if (function == r.function) return &r;
  return nullptr;
}

// The step a run took: which of its calls failed, or none when it made fewer than nth.
Step StepOf(const std::vector<std::string>& calls, unsigned nth, DWORD error) {
  Step step;
  if (nth == 0 || calls.size() < nth) return step;
  step.nth = nth;
  step.error = error;
  step.call = calls[nth - 1];
  step.function = NameOf(step.call);
  for (unsigned i = 0; i < nth; ++i)
    if (NameOf(calls[i]) == step.function) ++step.occurrence;
  return step;
}

// One run from the prepared state; answers how many layer calls it made.
std::size_t OneRun(const Case& c, unsigned nth, DWORD error) {
  c.prepare();
  const auto before = w32layer::ResourceCounts::Now();
  std::vector<std::string> calls;
  long long result = 0;
  {
    w32layer::TraceRecorder trace;
    std::optional<w32layer::FaultInjection> fault;
    if (nth) fault.emplace(w32layer::kAnyCall, nth, error);
    result = c.run();
    calls = trace.Calls();
  }
  const Step step = StepOf(calls, nth, error);
  SCOPED_TRACE(c.name + ": " + step.Describe());
  // What a failed release kept is given back before the state is judged: a deletion
  // marked through a handle happens when its last handle closes.
  if (const Release* release = step.Clean() ? nullptr : ReleaseOf(step.function))
    if (auto value = ValueOf(ArgumentOf(step.call, release->argument))) release->again(*value);
  c.check(step, result);
  const auto after = w32layer::ResourceCounts::Now();
  EXPECT_TRUE(after == before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
  return calls.size();
}

}  // namespace

std::string Step::Describe() const {
  if (Clean()) return "no call fails";
  return "call " + std::to_string(nth) + ", " + function + " #" + std::to_string(occurrence) + ", fails with " +
         std::to_string(error) + ": " + call;
}

bool IsRelease(const std::string& function) { return ReleaseOf(function) != nullptr; }

Summary Run(const Case& c, const std::vector<DWORD>& errors) {
  Summary summary;
  summary.calls = static_cast<unsigned>(OneRun(c, 0, 0));
  EXPECT_GT(summary.calls, 0u) << c.name << " makes no layer call to sweep";
  for (DWORD error : errors) {
    for (unsigned nth = 1;; ++nth) {
      if (nth > kMostCalls) {
        ADD_FAILURE() << c.name << ": still making calls after " << kMostCalls;
        break;
      }
      // A run that makes fewer than nth calls had nothing to fail: the sweep ends.
      if (OneRun(c, nth, error) < nth) break;
      ++summary.steps;
    }
  }
  return summary;
}

}  // namespace sweep
