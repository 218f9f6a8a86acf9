// Telling a link key from an ordinary one, and deleting a key by its own handle, which
// for a handle opened with REG_OPTION_OPEN_LINK is the link itself and never its target.
#pragma once

#include <win32.h>

#include <optional>

#include "ntdll_procedures.h"

namespace KPWinRegistry {

// What the deletions open every key with: read to enumerate and to tell a link, write
// and DELETE to delete. Links named last are opened as themselves.
constexpr REGSAM kWalkAccess = KEY_READ | KEY_WRITE | DELETE;
constexpr DWORD kWalkOptions = REG_OPTION_OPEN_LINK;

// Whether the key, opened with REG_OPTION_OPEN_LINK, is a link: it holds the REG_LINK
// value SymbolicLinkValue that names its target. Yields 0, or the system's error when it
// cannot be told.
DWORD LinkState(HKEY key, bool& link);

// What KeyDeleter::Delete answers when the system refuses the deletion itself. For a key
// opened for DELETE that is no root and no hive root (which the deletions refuse before
// they open anything), it refuses only for a sub-key the key had at that step: Windows
// answers STATUS_CANNOT_DELETE, Wine STATUS_ACCESS_DENIED.
inline constexpr DWORD kDeletionRefused = ERROR_ACCESS_DENIED;

// Deletes the key a handle refers to, through ntdll's NtDeleteKey: the system refuses a
// key that still has sub-keys, in the same step. The handle stays open.
class KeyDeleter {
 public:
  // Nothing when NtDeleteKey cannot be found: then no key can be deleted as a link.
  static std::optional<KeyDeleter> Find();
  // 0, kDeletionRefused, or another NTSTATUS as the Win32 error it stands for
  // (ERROR_KEY_DELETED for a key another party deleted under the handle).
  DWORD Delete(HKEY key) const;

 private:
  explicit KeyDeleter(NtDeleteKeyFunction function) : function_(function) {}
  NtDeleteKeyFunction function_;
};

}  // namespace KPWinRegistry
