// The process token as the token calls and their control see it. Guard every use of the
// state with its mutex.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "token_internal.h"

namespace w32layer::detail {

struct TokenState {
  std::mutex mutex;
  std::vector<LUID_AND_ATTRIBUTES> held;  // the privileges held, in LUID order
  std::map<ULONG_PTR, DWORD> handles;     // open token handles and their granted access
};
TokenState& Token();

bool SameLuid(const LUID& a, const LUID& b);
// The identifier of a privilege name the system knows, matched without case.
std::optional<LUID> PrivilegeLuid(std::u16string_view name);
LUID_AND_ATTRIBUTES* FindHeld(std::vector<LUID_AND_ATTRIBUTES>& held, const LUID& luid);
// Gives a held privilege new attributes, adds it at its place, or (nothing) removes it.
void SetHeld(std::vector<LUID_AND_ATTRIBUTES>& held, const LUID& luid,
             std::optional<DWORD> attributes);

}  // namespace w32layer::detail
