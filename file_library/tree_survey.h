// Whether the shell may be given a tree: its deletion rebuilds every path as text in
// buffers of MAX_PATH characters and reads the names again by the Win32 rules, follows
// links, and cannot be told to stop at what it was not meant to reach.
#pragma once

#include <cstddef>

#include "entry_examination.h"

// Walks the tree below `root` (an examined plain directory named `root_name`) without
// changing anything. 0 when the name and every entry below it keep their meaning as
// ordinary paths and every ordinary path, `ordinary_length` characters for the root,
// stays below MAX_PATH; otherwise why not: ERROR_INVALID_NAME for a name that the rules
// change or that names a device, ERROR_FILENAME_EXCED_RANGE for a path too long,
// kStoppedAtLink for a link or reparse point, or the system's error.
DWORD ShellCanDelete(const Place& root, const WideText& root_name, std::size_t ordinary_length);

// A name that the Win32 rules for ordinary paths read as something else: one that ends in
// a full stop or a space, or a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9), also with an extension.
bool IsReadAsOtherName(const WideText& name);
