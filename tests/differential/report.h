// The driver's output: one line per fact, texts escaped so that both builds print the
// same bytes for the same units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <win32.h>

// Printable ASCII as it is (backslash doubled, quote escaped), anything else <U+XXXX>;
// in quotes.
std::string ShowWide(const WCHAR* text, std::size_t length);
std::string ShowWide(const WCHAR* text);  // up to the terminator; (null) for a null pointer
std::string ShowNarrow(const char* text, std::size_t length);
std::string ShowNarrow(const char* text);
std::string ShowUtf8(const std::string& text);
std::string ShowBytes(const void* data, std::size_t size);
std::string ShowHandle(const void* handle);  // the value, for the comparison to rename

class Report {
 public:
  void Line(const std::string& text) { out_ += text + "\n"; }
  void Field(const char* name, const std::string& value) { out_ += std::string("  ") + name + " " + value + "\n"; }
  void Field(const char* name, uint64_t value) { Field(name, std::to_string(value)); }
  void Append(const Report& other) { out_ += other.out_; }
  // Writes out what was gathered and starts again.
  void Flush();

 private:
  std::string out_;
};
