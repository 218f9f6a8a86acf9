// Narrow-to-wide conversion of text arguments, shared by both libraries.
#pragma once

#include <win32.h>

// Makes a wide copy of a narrow text: byte b becomes the UTF-16 unit b, whatever the code
// page. Null and empty texts fail, and so does a value below 0x10000 (no text lives
// there). On success stores a new block (free it with FreeWidenedArgument) in *copy and
// yields 1; otherwise yields 0 and leaves *copy alone.
int WidenArgument(LPCSTR text, LPWSTR* copy);
void FreeWidenedArgument(LPWSTR copy);

// Owns the wide copy of one narrow argument for the length of a call.
class WidenedArgument {
 public:
  explicit WidenedArgument(LPCSTR text) : ok_(WidenArgument(text, &copy_) != 0) {}
  ~WidenedArgument() { FreeWidenedArgument(copy_); }
  WidenedArgument(const WidenedArgument&) = delete;
  WidenedArgument& operator=(const WidenedArgument&) = delete;

  explicit operator bool() const { return ok_; }
  LPCWSTR get() const { return copy_; }

 private:
  LPWSTR copy_ = nullptr;
  bool ok_;
};
