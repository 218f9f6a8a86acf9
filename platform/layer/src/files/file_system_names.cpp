// Names compared as Windows compares them: without case, one UTF-16 unit at a time.

#include "file_system.h"

namespace w32layer::files {

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::u16string FoldedName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

bool HasWildcard(std::u16string_view name) {
  for (char16_t unit : name)
    if (IsWildcard(unit)) return true;
  return false;
}

}  // namespace w32layer::files
