// Key and value names as a hive stores, orders and hashes them.
#pragma once

#include <w32layer/types.h>

#include "ordinal_case.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace w32layer::regf::detail {

// The upper-case form of one UTF-16 unit, used for every name comparison: the simple
// upper-case table that the system's registry uses, as file names do, so that no
// non-ASCII unit folds to an ASCII one.
inline char16_t Upcase(char16_t unit) { return ::w32layer::detail::OrdinalUpperCase(unit); }

// True when every unit fits in 8 bits, so the name can be stored one byte a character.
bool IsCompressible(std::u16string_view name);

// The bytes of a name as stored: one byte a character when compressed, else UTF-16LE.
std::vector<BYTE> StoredName(std::u16string_view name, bool compressed);

// Orders names as the system sorts sub-key lists: unit by unit on the upper-case
// forms, a prefix before its extensions. Negative, zero or positive.
int CompareNames(std::u16string_view a, std::u16string_view b);

// The hash kept beside each entry of a hash leaf: H = 37 * H + unit over the
// upper-case name.
uint32_t NameHash(std::u16string_view name);

}  // namespace w32layer::regf::detail
