#include "regf_names.h"

namespace w32layer::regf::detail {

bool IsCompressible(std::u16string_view name) {
  for (char16_t unit : name)
    if (unit > 0xFF) return false;
  return true;
}

std::vector<BYTE> StoredName(std::u16string_view name, bool compressed) {
  std::vector<BYTE> bytes;
  bytes.reserve(name.size() * (compressed ? 1 : 2));
  for (char16_t unit : name) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    if (!compressed) bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;  // equal units fold alike
    const char16_t x = Upcase(a[i]), y = Upcase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

uint32_t NameHash(std::u16string_view name) {
  uint32_t hash = 0;
  for (char16_t unit : name) hash = hash * 37 + Upcase(unit);
  return hash;
}

}  // namespace w32layer::regf::detail
