// The security descriptor given to every key of a written hive.
#pragma once

#include <w32layer/types.h>

#include <vector>

namespace w32layer::regf::detail {

// A self-relative descriptor: owner Administrators, group SYSTEM, and a DACL that
// gives SYSTEM and Administrators full access and Everyone read access, each entry
// inherited by sub-keys. Built on first use and kept.
const std::vector<BYTE>& DefaultKeySecurity();

}  // namespace w32layer::regf::detail
