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

// The simple upper case of a unit beyond ASCII, looked up in the runs.
char16_t OrdinalUpperCaseBeyondAscii(char16_t unit);

// The simple upper case of a unit; surrogates and units without one stay as they are.
// ASCII, nearly every unit of a name, folds inline.
inline char16_t OrdinalUpperCase(char16_t unit) {
  if (unit < 0x80) return static_cast<char16_t>(static_cast<unsigned>(unit - u'a') < 26u ? unit - 32 : unit);
  return OrdinalUpperCaseBeyondAscii(unit);
}

}  // namespace w32layer::detail
