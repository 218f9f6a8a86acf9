// Names for files of our own beside a caller's file, shared by both libraries: a copy
// or a save is written under such a name first and only then given the caller's name.
#pragma once

#include <string>

#include <win32.h>

// "<folder of path>~<tag>-<process>-<thread>-<n>.tmp", n counting up in the process, so
// that no other process or thread of ours picks the same name. The folder is the path up
// to its last backslash (or slash, where the path is not in the "\\?\" form), or its
// drive ("C:"); nothing for a bare name.
std::basic_string<WCHAR> NameBeside(LPCWSTR path, LPCWSTR tag);
