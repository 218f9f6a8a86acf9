// The simple upper case of a unit beyond ASCII, looked up in the generated runs.
#include <algorithm>

#include "ordinal_case.h"

namespace w32layer::detail {

char16_t OrdinalUpperCaseBeyondAscii(char16_t unit) {
  const CaseRun* end = kOrdinalUpperRuns + kOrdinalUpperRunCount;
  const CaseRun* run = std::upper_bound(kOrdinalUpperRuns, end, unit,
                                        [](char16_t u, const CaseRun& r) { return u < r.first; });
  if (run == kOrdinalUpperRuns) return unit;
  --run;
  if (unit > run->last || (unit - run->first) % run->stride != 0) return unit;
  return static_cast<char16_t>(unit + run->delta);
}

}  // namespace w32layer::detail
