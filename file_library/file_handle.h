// A handle of an opened file or directory, closed when it goes out of scope.
#pragma once

#include <win32.h>

#include "unique_handle.h"

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { CloseHandle(handle); }
};
using FileHandle = UniqueHandle<FileHandleTraits>;
