// The upper-case mapping of ordinal comparisons without case: what CompareStringOrdinal
// and the file system's names use, one UTF-16 unit at a time.
#pragma once

#include <cstddef>

namespace w32layer::detail {

// Every stride-th unit from first to last maps to itself plus delta.
struct CaseRun {
  char16_t first, last;
  unsigned char stride;
  int delta;
};
extern const CaseRun kOrdinalUpperRuns[];
extern const std::size_t kOrdinalUpperRunCount;

// The simple upper case of a unit; surrogates and units without one stay as they are.
char16_t OrdinalUpperCase(char16_t unit);

}  // namespace w32layer::detail
