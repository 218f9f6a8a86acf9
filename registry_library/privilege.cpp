#include "privilege.h"

#include <cstddef>

#include "failure_error.h"
#include "owned_handles.h"

namespace KPWinRegistry {
namespace {

bool SameLuid(const LUID& a, const LUID& b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }

// The entry of the privilege, or null when the token does not hold it. The count at the
// start of the block is trusted only as far as the block reaches.
const LUID_AND_ATTRIBUTES* FindPrivilege(const HeapBlock& block, DWORD bytes, const LUID& privilege) {
  constexpr DWORD header = offsetof(TOKEN_PRIVILEGES, Privileges);
  if (bytes < header) return nullptr;
  const auto* record = block.As<TOKEN_PRIVILEGES>();
  const DWORD room = (bytes - header) / sizeof(LUID_AND_ATTRIBUTES);
  const DWORD count = record->PrivilegeCount < room ? record->PrivilegeCount : room;
  const LUID_AND_ATTRIBUTES* found = nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (SameLuid(record->Privileges[i].Luid, privilege)) found = &record->Privileges[i];
  return found;
}

// Reads the token's privileges and finds the one asked for: held tells whether the token
// has it at all, attributes its state.
DWORD ReadPrivilege(HANDLE token, const LUID& privilege, DWORD& attributes, bool& held) {
  DWORD needed = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);  // fails by design: it asks the size
  HeapBlock block = HeapBlock::Allocate(needed);
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD bytes = needed;
  if (!GetTokenInformation(token, TokenPrivileges, block.As(), needed, &bytes)) return FailureError();
  const LUID_AND_ATTRIBUTES* entry = FindPrivilege(block, bytes < needed ? bytes : needed, privilege);
  held = entry != nullptr;
  attributes = entry ? entry->Attributes : 0;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD IsPrivilegeEnabled(HANDLE token, const LUID& privilege, bool& enabled) {
  DWORD attributes = 0;
  bool held = false;
  if (DWORD error = ReadPrivilege(token, privilege, attributes, held)) return error;
  enabled = held && (attributes & SE_PRIVILEGE_ENABLED);
  return ERROR_SUCCESS;
}

DWORD AdjustPrivilege(HANDLE token, const LUID& privilege, bool enable, TOKEN_PRIVILEGES* previous) {
  TOKEN_PRIVILEGES change{};
  change.PrivilegeCount = 1;
  change.Privileges[0].Luid = privilege;
  change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // One privilege changes at most, so a record of one entry holds its previous state.
  TOKEN_PRIVILEGES before{};
  DWORD before_bytes = 0;
  if (!AdjustTokenPrivileges(token, FALSE, &change, sizeof change, previous ? &before : nullptr,
                             previous ? &before_bytes : nullptr))
    return FailureError();
  // Success may still mean that nothing was assigned: the last error tells.
  if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) return ERROR_NOT_ALL_ASSIGNED;
  if (previous) *previous = before;
  return ERROR_SUCCESS;
}

DWORD RestorePrivileges(HANDLE token, const TOKEN_PRIVILEGES& previous) {
  TOKEN_PRIVILEGES state = previous;
  if (!AdjustTokenPrivileges(token, FALSE, &state, sizeof state, nullptr, nullptr)) return FailureError();
  return ERROR_SUCCESS;
}

PrivilegeChange SetPrivilege(HANDLE token, LPCWSTR name, bool enable) {
  LUID privilege{};
  if (!LookupPrivilegeValueW(nullptr, name, &privilege)) return PrivilegeChange::Failed;
  DWORD attributes = 0;
  bool held = false;
  if (ReadPrivilege(token, privilege, attributes, held) != ERROR_SUCCESS) return PrivilegeChange::Failed;
  if (held && ((attributes & SE_PRIVILEGE_ENABLED) != 0) == enable) return PrivilegeChange::AlreadySo;
  switch (AdjustPrivilege(token, privilege, enable)) {
    case ERROR_SUCCESS:
      return PrivilegeChange::Changed;
    case ERROR_NOT_ALL_ASSIGNED:
      return PrivilegeChange::NotHeld;
    default:
      return PrivilegeChange::Failed;
  }
}

}  // namespace KPWinRegistry
