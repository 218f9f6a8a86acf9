// The process token's privileges: the names the system knows, what the token holds,
// and the control of that state for tests.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "token_state.h"

namespace w32layer::detail {
namespace {

// The system's privileges with their locally unique identifiers (all with high part 0).
struct KnownPrivilege {
  const char16_t* name;
  DWORD luid;
};
constexpr KnownPrivilege kPrivileges[] = {
    {SE_CREATE_TOKEN_NAME, 2},
    {SE_ASSIGNPRIMARYTOKEN_NAME, 3},
    {SE_LOCK_MEMORY_NAME, 4},
    {SE_INCREASE_QUOTA_NAME, 5},
    {SE_MACHINE_ACCOUNT_NAME, 6},
    {SE_TCB_NAME, 7},
    {SE_SECURITY_NAME, 8},
    {SE_TAKE_OWNERSHIP_NAME, 9},
    {SE_LOAD_DRIVER_NAME, 10},
    {SE_SYSTEM_PROFILE_NAME, 11},
    {SE_SYSTEMTIME_NAME, 12},
    {SE_PROF_SINGLE_PROCESS_NAME, 13},
    {SE_INC_BASE_PRIORITY_NAME, 14},
    {SE_CREATE_PAGEFILE_NAME, 15},
    {SE_CREATE_PERMANENT_NAME, 16},
    {SE_BACKUP_NAME, 17},
    {SE_RESTORE_NAME, 18},
    {SE_SHUTDOWN_NAME, 19},
    {SE_DEBUG_NAME, 20},
    {SE_AUDIT_NAME, 21},
    {SE_SYSTEM_ENVIRONMENT_NAME, 22},
    {SE_CHANGE_NOTIFY_NAME, 23},
    {SE_REMOTE_SHUTDOWN_NAME, 24},
    {SE_UNDOCK_NAME, 25},
    {SE_SYNC_AGENT_NAME, 26},
    {SE_ENABLE_DELEGATION_NAME, 27},
    {SE_MANAGE_VOLUME_NAME, 28},
    {SE_IMPERSONATE_NAME, 29},
    {SE_CREATE_GLOBAL_NAME, 30},
    {SE_TRUSTED_CREDMAN_ACCESS_NAME, 31},
    {SE_RELABEL_NAME, 32},
    {SE_INC_WORKING_SET_NAME, 33},
    {SE_TIME_ZONE_NAME, 34},
    {SE_CREATE_SYMBOLIC_LINK_NAME, 35},
    {SE_DELEGATE_SESSION_USER_IMPERSONATE_NAME, 36},
};

// The default token: the backup and restore privileges held but disabled, beside the
// privileges that every user's token holds.
std::vector<LUID_AND_ATTRIBUTES> DefaultPrivileges() {
  return {
      {{17, 0}, 0},  // SeBackupPrivilege
      {{18, 0}, 0},  // SeRestorePrivilege
      {{19, 0}, 0},  // SeShutdownPrivilege
      {{23, 0}, SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED},  // SeChangeNotify
      {{25, 0}, 0},  // SeUndockPrivilege
      {{33, 0}, 0},  // SeIncreaseWorkingSetPrivilege
      {{34, 0}, 0},  // SeTimeZonePrivilege
  };
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool SameAscii(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

bool Before(const LUID& a, const LUID& b) {
  return a.HighPart != b.HighPart ? a.HighPart < b.HighPart : a.LowPart < b.LowPart;
}

}  // namespace

TokenState& Token() {
  static TokenState& state = *new TokenState{{}, DefaultPrivileges(), {}};  // never destroyed: see internal.h
  return state;
}

bool SameLuid(const LUID& a, const LUID& b) {
  return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
}

std::optional<LUID> PrivilegeLuid(std::u16string_view name) {
  // Privilege names are matched without case.
  for (const auto& p : kPrivileges)
    if (SameAscii(name, p.name)) return LUID{p.luid, 0};
  return std::nullopt;
}

LUID_AND_ATTRIBUTES* FindHeld(std::vector<LUID_AND_ATTRIBUTES>& held, const LUID& luid) {
  for (auto& entry : held)
    if (SameLuid(entry.Luid, luid)) return &entry;
  return nullptr;
}

void SetHeld(std::vector<LUID_AND_ATTRIBUTES>& held, const LUID& luid,
             std::optional<DWORD> attributes) {
  auto it = std::find_if(held.begin(), held.end(),
                         [&](const LUID_AND_ATTRIBUTES& e) { return SameLuid(e.Luid, luid); });
  if (!attributes) {
    if (it != held.end()) held.erase(it);
  } else if (it != held.end()) {
    it->Attributes = *attributes;
  } else {
    auto at = std::find_if(held.begin(), held.end(),
                           [&](const LUID_AND_ATTRIBUTES& e) { return Before(luid, e.Luid); });
    held.insert(at, {luid, *attributes});
  }
}

HANDLE NewHandleValue() {
  static std::atomic<ULONG_PTR> next{0x100};
  return reinterpret_cast<HANDLE>(next.fetch_add(4));
}

bool ProcessPrivilegeEnabled(std::u16string_view name) {
  const auto luid = PrivilegeLuid(name);
  if (!luid) return false;
  auto& token = Token();
  std::lock_guard lock(token.mutex);
  const auto* entry = FindHeld(token.held, *luid);
  return entry && (entry->Attributes & SE_PRIVILEGE_ENABLED);
}

}  // namespace w32layer::detail

namespace w32layer {

using namespace detail;

namespace {

LUID KnownLuid(std::u16string_view name) {
  const auto luid = PrivilegeLuid(name);
  if (!luid) throw std::invalid_argument("unknown privilege " + Utf8(name));
  return *luid;
}

std::optional<DWORD> HeldAttributes(const LUID& luid) {
  auto& token = Token();
  std::lock_guard lock(token.mutex);
  const auto* entry = FindHeld(token.held, luid);
  return entry ? std::optional<DWORD>(entry->Attributes) : std::nullopt;
}

void StoreAttributes(const LUID& luid, std::optional<DWORD> attributes) {
  auto& token = Token();
  std::lock_guard lock(token.mutex);
  SetHeld(token.held, luid, attributes);
}

}  // namespace

PrivilegeState ProcessPrivilege(std::u16string_view name) {
  const auto attributes = HeldAttributes(KnownLuid(name));
  if (!attributes) return PrivilegeState::NotHeld;
  return (*attributes & SE_PRIVILEGE_ENABLED) ? PrivilegeState::Enabled : PrivilegeState::Disabled;
}

ScopedProcessPrivilege::ScopedProcessPrivilege(std::u16string_view name, PrivilegeState state)
    : luid_(KnownLuid(name)), previous_(HeldAttributes(luid_)) {
  const DWORD kept = previous_.value_or(0) & ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED);
  switch (state) {
    case PrivilegeState::NotHeld: StoreAttributes(luid_, std::nullopt); break;
    case PrivilegeState::Disabled: StoreAttributes(luid_, kept); break;
    case PrivilegeState::Enabled: StoreAttributes(luid_, kept | SE_PRIVILEGE_ENABLED); break;
  }
}

ScopedProcessPrivilege::~ScopedProcessPrivilege() { StoreAttributes(luid_, previous_); }

void ResetProcessToken() {
  auto& token = Token();
  std::lock_guard lock(token.mutex);
  token.held = DefaultPrivileges();
}

}  // namespace w32layer
