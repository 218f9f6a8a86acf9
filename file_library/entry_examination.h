// What a directory entry really is, judged on a handle to the entry itself. A deletion
// acts only on entries examined here, and only through the handle it examined.
#pragma once

#include <string>

#include <win32.h>

#include "file_handle.h"

using WideText = std::basic_string<WCHAR>;

enum class EntryKind {
  File,        // a plain file
  Directory,   // a plain directory
  Link,        // a link or other reparse point, opened as itself
  Unsafe,      // the system opened something else than the entry: a link it followed
  Unreadable,  // could not be opened or asked
};

struct Entry {
  EntryKind kind = EntryKind::Unreadable;
  DWORD attributes = 0;
  FileHandle handle;  // open with delete and attribute rights while kind is not Unreadable
};

// Whether two names are the same to the file system: ordinal, without case.
bool SameFileName(const WideText& a, const WideText& b);

// The joined long form of a directory's final path and a name in it.
WideText JoinPath(const WideText& directory, const WideText& name);

// The final long-form path of an open handle ("\\?\X:\..." or "\\?\UNC\..."), or empty.
WideText FinalPath(HANDLE handle);

// Opens `path` (long form, built from `directory` and the name a listing gave) as the
// entry itself, never through a link in its last part. `listed_attributes` are the
// attributes the listing showed: an entry listed as a reparse point that does not open as
// one was followed by the system. The entry must also open under the very path that was
// asked for: a system that follows links in their place shows the target's path.
Entry ExamineEntry(const WideText& directory, const WideText& name, DWORD listed_attributes);

// Removes an examined file, link or empty directory through its handle; a read-only
// file or directory loses that attribute first when `clear_read_only`. False, with the
// system's error, when the system refuses (a directory that is not empty: 145).
bool RemoveExamined(Entry& entry, bool clear_read_only);
