// Ordinal comparison of texts, with or without case.
#include "internal.h"
#include "ordinal_case.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

int Length(LPCWCH text, int count) {
  if (count >= 0) return count;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

extern "C" {

int WINAPI CompareStringOrdinal(LPCWCH string1, int count1, LPCWCH string2, int count2, BOOL ignoreCase) {
  if (auto fault = Enter("CompareStringOrdinal", CountedArg(string1, count1), count1,
                         CountedArg(string2, count2), count2, ignoreCase))
    return FailWith(*fault), 0;
  if (!string1 || !string2 || count1 < -1 || count2 < -1) return FailWith(ERROR_INVALID_PARAMETER), 0;
  const int n1 = Length(string1, count1), n2 = Length(string2, count2);
  for (int i = 0; i < n1 && i < n2; ++i) {
    const char16_t a = ignoreCase ? OrdinalUpperCase(string1[i]) : string1[i];
    const char16_t b = ignoreCase ? OrdinalUpperCase(string2[i]) : string2[i];
    if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  return n1 == n2 ? CSTR_EQUAL : n1 < n2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

}  // extern "C"
