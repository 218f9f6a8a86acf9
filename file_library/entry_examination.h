// What a directory entry really is, judged on a handle to the entry itself. A deletion
// acts only on entries examined here, and only through the handle it examined.
#pragma once

#include <string>

#include <win32.h>

#include "file_handle.h"

using WideText = std::basic_string<WCHAR>;

// A directory as the walk knows it: the long-form path it is reached by, and its name on
// its volume as its own handle reports it ("\a\b"; "\" for the root).
struct Place {
  WideText path;
  WideText on_volume;
};

enum class EntryKind {
  File,        // a plain file
  Directory,   // a plain directory
  Link,        // a link or other reparse point, opened as itself
  Unsafe,      // the system opened something else than the entry: a link it followed
  Unreadable,  // could not be opened or asked (the system's error is the last one)
};

// What the handle of an examination may do: look, or also remove the entry.
enum class Rights { Look, Remove };

// What the library answers where it does not act on an entry that the system opened in
// its place (a link it followed), or that is still there after its removal (another
// handle keeps it).
inline constexpr DWORD kStoppedAtLink = ERROR_NOT_SUPPORTED;
inline constexpr DWORD kStillThere = ERROR_SHARING_VIOLATION;

struct Entry {
  EntryKind kind = EntryKind::Unreadable;
  DWORD error = ERROR_SUCCESS;  // Unreadable: the system's error; Unsafe: kStoppedAtLink
  DWORD attributes = 0;
  WideText on_volume;  // the entry's name on its volume, as its handle reports it
  FileHandle handle;
};

// Whether two names are the same to the file system: ordinal, without case.
bool SameFileName(const WideText& a, const WideText& b);

// Whether nothing is found under `path` any more: what a caller is told was deleted must
// be gone, also where the system removes an entry only when its last handle closes.
bool IsGone(const WideText& path);

// The joined path of a directory and a name in it.
WideText JoinPath(const WideText& directory, const WideText& name);

// The name of an open file or directory on its volume ("\a\b"), or empty on failure.
WideText NameOnVolume(HANDLE handle);

// Opens the entry `name` of `directory` as itself, never through a link in its last part.
// `listed_attributes` are those its listing showed: an entry listed as a reparse point
// that does not open as one was followed by the system. The handle must also report the
// very name that was asked for below its directory's: a system that follows links in
// their place reports the target's name. A handle with Look rights is open for attribute
// queries only, so that it bars no listing of the entry meanwhile.
//
// With `ask_handle` the kind comes from the handle's own attributes; without, from the
// listing's (one call less for each of many files), the name check deciding whether the
// handle is the listed entry itself: a walk enters only what was asked on its handle.
Entry ExamineEntry(const Place& directory, const WideText& name, DWORD listed_attributes, Rights rights,
                   bool ask_handle = true);

// Removes an entry examined with Remove rights, through its handle: a file, a link, or an
// empty directory. A read-only entry loses that attribute first when `clear_read_only`
// (and gets it back if the removal fails). 0, or the system's error when it refuses, as
// it does for a directory that is not empty (145). The handle is closed.
DWORD RemoveExamined(Entry& entry, bool clear_read_only);
