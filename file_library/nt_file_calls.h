// Opens relative to a directory's handle and the names of open handles: the two ntdll
// calls the deletion walk needs and no Win32 call gives. Declared here from their
// documented x64 layouts, under names of our own.
#pragma once

#include <string>

#include <win32.h>

#include "file_handle.h"

using WideText = std::basic_string<WCHAR>;

// What an open may do with the entry: look at it, list it (a directory), or remove it.
enum class Access : ACCESS_MASK {
  Look = FILE_READ_ATTRIBUTES | SYNCHRONIZE,
  List = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
  Remove = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
};

// What the entry must be for the open to succeed.
enum class Kind { Any, Directory, NonDirectory };

// Opens `name`, one component exactly as spelled (no case folding), relative to the open
// directory `directory`; an empty name opens that directory itself once more. A link in
// the last part is opened as itself where the system can; sharing everything. A sharing
// violation from a short-lived holder is retried briefly. 0, or the Win32 error.
DWORD OpenRelative(HANDLE directory, const WideText& name, Access access, Kind kind, FileHandle& opened);

// The system's full name of what `handle` has open, device or drive included
// ("\Device\HarddiskVolume3\a\b", or "\??\M:\a\b" where the system names drives so).
// 0, or the Win32 error.
DWORD ResolvedName(HANDLE handle, WideText& name);

// An entry whose removal is pending, told apart from one that is refused.
inline constexpr DWORD kDeletePending = 303;  // ERROR_DELETE_PENDING

// Whether the entry is already gone, or going: missing, or its removal pending.
bool IsGoneError(DWORD error);
