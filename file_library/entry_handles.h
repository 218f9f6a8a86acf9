// What a handle shows of the entry it has open, and the removal of that entry through it.
// A deletion judges an entry only by what its own handle reports, never by a name.
#pragma once

#include "nt_file_calls.h"

// What the library answers where it does not act on an entry because the system opened
// something else in its place (a link it followed).
inline constexpr DWORD kStoppedAtLink = ERROR_NOT_SUPPORTED;

// Which file of which volume a handle has open.
struct Identity {
  ULONGLONG volume = 0;
  ULONGLONG file_low = 0, file_high = 0;
  bool operator==(const Identity& o) const {
    return volume == o.volume && file_low == o.file_low && file_high == o.file_high;
  }
};

// The entry's own attributes (FILE_ATTRIBUTE_REPARSE_POINT only for a link opened as
// itself). 0, or the system's error.
DWORD AskAttributes(HANDLE handle, DWORD& attributes);
// Its volume and file. 0, or the system's error.
DWORD AskIdentity(HANDLE handle, Identity& identity);

// The full name that an entry `name` of the directory whose full name is `directory`
// has: the two joined by one separator.
WideText JoinedName(const WideText& directory, const WideText& name);

// Whether `entry`, opened by `name` relative to `directory` (whose full name is
// `directory_name`), is that entry itself: its full name must be exactly the joined one.
// A system that reports names without trailing full stops and spaces (as Wine does) is
// believed only for the entry's own last name, and only while the shorter name opens no
// other entry there. 0, or kStoppedAtLink; the entry's full name goes to `reported`.
DWORD CheckIsEntry(HANDLE directory, const WideText& directory_name, const WideText& name, HANDLE entry,
                   WideText& reported);

// Removes the entry that `handle` (opened with Access::Remove) has open: a file, a link
// as itself, or an empty directory. Where the system can, the name goes at once, even
// with other handles open; elsewhere it goes when the last handle closes. With
// `ignore_read_only` a read-only entry goes too (elsewhere: the attribute is cleared
// first and put back if the removal fails); `attributes` are the entry's. 0, or the
// system's error, such as 145 for a directory that is not empty.
DWORD RemoveThrough(HANDLE handle, DWORD attributes, bool ignore_read_only);

// Whether a removal through a handle waits for the last handle to close on this system.
bool RemovalWaitsForClose();
