// The process pseudo handle, token handles, reading the token's privileges, looking up
// privilege names and switching privileges on and off.
#include <cstddef>
#include <cstring>

#include "registry_internal.h"
#include "token_state.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

std::string HandleText(HANDLE handle) {
  if (handle == kCurrentProcess) return "-1";
  if (!handle) return "NULL";
  return Arg(Hex{reinterpret_cast<ULONG_PTR>(handle)});
}

auto HandleArg(HANDLE handle) { return Deferred{[handle] { return HandleText(handle); }}; }

std::string LuidArg(const LUID& luid) {
  if (!luid.HighPart) return std::to_string(luid.LowPart);
  return std::to_string(luid.HighPart) + ":" + std::to_string(luid.LowPart);
}

// A privilege record as "[17:0x2 23:0x3]".
std::string PrivilegesArg(const TOKEN_PRIVILEGES* privileges) {
  if (!privileges) return "NULL";
  std::string out = "[";
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const auto& entry = privileges->Privileges[i];
    out += (i ? " " : "") + LuidArg(entry.Luid) + ":" + Arg(Hex{entry.Attributes});
  }
  return out + "]";
}

// Bytes of a record with `count` entries.
DWORD RecordBytes(std::size_t count) {
  return static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) +
                            count * sizeof(LUID_AND_ATTRIBUTES));
}

void WriteRecord(const std::vector<LUID_AND_ATTRIBUTES>& entries, TOKEN_PRIVILEGES* out) {
  out->PrivilegeCount = static_cast<DWORD>(entries.size());
  if (!entries.empty())
    std::memcpy(out->Privileges, entries.data(), entries.size() * sizeof(LUID_AND_ATTRIBUTES));
}

// The rights a token handle gets for the desired access, generic rights mapped.
DWORD TokenRights(DWORD desired) {
  DWORD rights = desired & TOKEN_ALL_ACCESS;
  if (desired & GENERIC_READ) rights |= TOKEN_READ;
  if (desired & GENERIC_WRITE) rights |= TOKEN_WRITE;
  if (desired & GENERIC_EXECUTE) rights |= TOKEN_EXECUTE;
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) rights |= TOKEN_ALL_ACCESS;
  return rights;
}

// The token handle's rights, or the error for a handle that is none or lacks `needed`.
DWORD CheckToken(TokenState& token, HANDLE handle, DWORD needed) {
  auto it = token.handles.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == token.handles.end()) return ERROR_INVALID_HANDLE;
  return (it->second & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Runs the body of a token call; memory running out makes it fail with
// ERROR_NOT_ENOUGH_MEMORY, and no exception leaves the call.
template <class Body>
BOOL TokenCall(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

extern "C" {

HANDLE WINAPI GetCurrentProcess(void) {
  Enter("GetCurrentProcess");  // cannot fail: a fault is ignored
  return kCurrentProcess;
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token) {
  return TokenCall([&]() -> BOOL {
    if (auto fault = Enter("OpenProcessToken", HandleArg(process), Hex{desiredAccess}))
      return FailWith(*fault);
    if (!token) return FailWith(ERROR_NOACCESS);
    // The layer has one process, known by its pseudo handle.
    if (process != kCurrentProcess) return FailWith(ERROR_INVALID_HANDLE);
    auto& state = Token();
    std::lock_guard lock(state.mutex);
    HANDLE handle = NewHandleValue();
    state.handles.emplace(reinterpret_cast<ULONG_PTR>(handle), TokenRights(desiredAccess));
    Adjust(Resource::Handle, +1);
    *token = handle;
    return TRUE;
  });
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass,
                                LPVOID information, DWORD informationBytes,
                                PDWORD returnBytes) {
  return TokenCall([&]() -> BOOL {
    if (auto fault = Enter("GetTokenInformation", HandleArg(token), informationClass,
                           PointerArg(information), informationBytes))
      return FailWith(*fault);
    auto& state = Token();
    std::lock_guard lock(state.mutex);
    if (DWORD error = CheckToken(state, token, TOKEN_QUERY)) return FailWith(error);
    if (informationClass != TokenPrivileges) return FailWith(ERROR_INVALID_PARAMETER);
    if (!returnBytes || (!information && informationBytes)) return FailWith(ERROR_NOACCESS);
    // The size needed is reported whether or not the buffer holds it.
    const DWORD needed = RecordBytes(state.held.size());
    *returnBytes = needed;
    if (informationBytes < needed) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    WriteRecord(state.held, static_cast<TOKEN_PRIVILEGES*>(information));
    return TRUE;
  });
}

BOOL WINAPI LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid) {
  return TokenCall([&]() -> BOOL {
    if (auto fault = Enter("LookupPrivilegeValueW", systemName, name)) return FailWith(*fault);
    // The layer has no network: another computer's security database is out of reach.
    if (!IsLocalComputerName(systemName)) return FailWith(RPC_S_SERVER_UNAVAILABLE);
    if (!name || !luid) return FailWith(ERROR_NOACCESS);
    const auto found = PrivilegeLuid(name);
    if (!found) return FailWith(ERROR_NO_SUCH_PRIVILEGE);
    *luid = *found;
    return TRUE;
  });
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges,
                                  PTOKEN_PRIVILEGES newState, DWORD bufferBytes,
                                  PTOKEN_PRIVILEGES previousState, PDWORD returnBytes) {
  return TokenCall([&]() -> BOOL {
    if (auto fault = Enter("AdjustTokenPrivileges", HandleArg(token), disableAllPrivileges,
                           Deferred{[&] { return PrivilegesArg(disableAllPrivileges ? nullptr : newState); }},
                           bufferBytes, PointerArg(previousState), PointerArg(returnBytes)))
      return FailWith(*fault);
    auto& state = Token();
    std::lock_guard lock(state.mutex);
    const DWORD needed_rights = TOKEN_ADJUST_PRIVILEGES | (previousState ? TOKEN_QUERY : 0);
    if (DWORD error = CheckToken(state, token, needed_rights)) return FailWith(error);
    if ((!disableAllPrivileges && !newState) || (previousState && !returnBytes))
      return FailWith(ERROR_INVALID_PARAMETER);

    // Work on a copy, so that a refused call changes nothing.
    std::vector<LUID_AND_ATTRIBUTES> held = state.held;
    std::vector<LUID_AND_ATTRIBUTES> previous;  // the entries changed, as they were
    bool not_all_assigned = false;
    const auto change = [&](LUID_AND_ATTRIBUTES& entry, std::optional<DWORD> attributes) {
      bool seen = false;
      for (const auto& p : previous) seen = seen || SameLuid(p.Luid, entry.Luid);
      if (!seen) previous.push_back(entry);
      SetHeld(held, entry.Luid, attributes);
    };
    if (disableAllPrivileges) {
      // Every enabled privilege is disabled; newState is not looked at.
      for (auto entry : state.held)
        if (entry.Attributes & SE_PRIVILEGE_ENABLED)
          change(entry, entry.Attributes & ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
    } else {
      for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
        const auto& wanted = newState->Privileges[i];
        LUID_AND_ATTRIBUTES* entry = FindHeld(held, wanted.Luid);
        if (!entry) {  // not held: skipped, and reported through the last error
          not_all_assigned = true;
          continue;
        }
        LUID_AND_ATTRIBUTES before = *entry;
        if (wanted.Attributes & SE_PRIVILEGE_REMOVED) {
          change(before, std::nullopt);
          continue;
        }
        const DWORD enabled = wanted.Attributes & SE_PRIVILEGE_ENABLED;
        if ((before.Attributes & SE_PRIVILEGE_ENABLED) != enabled)
          change(before, (before.Attributes & ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED)) | enabled);
      }
    }

    if (previousState) {
      // Too small a buffer for the previous state refuses the whole call.
      *returnBytes = RecordBytes(previous.size());
      if (bufferBytes < *returnBytes) return FailWith(ERROR_INSUFFICIENT_BUFFER);
      WriteRecord(previous, previousState);
    }
    state.held = std::move(held);
    // Success either way; the last error tells whether every privilege was assigned.
    SetLastError(not_all_assigned ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
  });
}

BOOL WINAPI CloseHandle(HANDLE object) {
  return TokenCall([&]() -> BOOL {
    if (auto fault = Enter("CloseHandle", HandleArg(object))) return FailWith(*fault);
    return CloseKernelHandle(object) ? TRUE : FailWith(ERROR_INVALID_HANDLE);
  });
}

}  // extern "C"
