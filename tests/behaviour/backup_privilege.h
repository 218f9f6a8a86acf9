// The backup privilege of the process token, read through the system, for tests that
// check that the export leaves it as it found it.
#pragma once

#include <win32.h>

#include <vector>

#include "fixtures/wide.h"

enum class Backup { NotHeld, Disabled, Enabled, Unreadable };

// The backup privilege of the process token, read through the system.
inline Backup BackupPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return Backup::Unreadable;
  LUID backup{};
  DWORD needed = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  Backup state = Backup::Unreadable;
  if (LookupPrivilegeValueW(nullptr, Widen("SeBackupPrivilege").c_str(), &backup) &&
      GetTokenInformation(token, TokenPrivileges, block.data(), needed, &needed)) {
    state = Backup::NotHeld;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(block.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
      if (entry.Luid.LowPart == backup.LowPart && entry.Luid.HighPart == backup.HighPart)
        state = (entry.Attributes & SE_PRIVILEGE_ENABLED) ? Backup::Enabled : Backup::Disabled;
    }
  }
  CloseHandle(token);
  return state;
}
