// A failure sweep: one call of a library, made again and again with its 1st, 2nd, ... nth
// layer call failing, until a run makes no nth call. Every run starts from the same state,
// and after every run the case checks its result and its data, and the sweep checks that
// the layer's resource counters are back where they were.
#pragma once

#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <functional>
#include <string>
#include <vector>

namespace sweep {

// What failed in one run.
struct Step {
  unsigned nth = 0;         // the failing layer call, from 1; 0 in the run without a fault
  DWORD error = 0;          // the error it failed with
  std::string call;         // that call as the trace shows it
  std::string function;     // its function's name
  unsigned occurrence = 0;  // which call of that function it was, from 1

  bool Clean() const { return nth == 0; }
  bool Failed(const std::string& name, unsigned which = 0) const {
    return function == name && (which == 0 || occurrence == which);
  }
  std::string Describe() const;
};

struct Case {
  std::string name;
  // Brings the data to the state every run starts from. Runs before every run.
  std::function<void()> prepare;
  // The call under test, its result widened.
  std::function<long long()> run;
  // Checks the result and the data after a run, and gives back whatever the call handed
  // to its caller (keys, blocks), so that the counters can be compared.
  std::function<void(const Step&, long long result)> check;
};

struct Summary {
  unsigned calls = 0;  // layer calls of the run without a fault
  unsigned steps = 0;  // runs with a fault
};

// Sweeps one case with each of the errors; reports failures through GoogleTest. By
// default: two errors that no caller takes for a missing object, and a failure that
// gives no error code at all (a call that fails with its last error left at 0), which
// no caller may report as success.
Summary Run(const Case& c, const std::vector<DWORD>& errors = {ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY, 0});

// The layer calls that give something back. A fault there keeps what was to be given
// back; the sweep then makes that call again itself before it compares the counters.
bool IsRelease(const std::string& function);

}  // namespace sweep
