// Command-line arguments turned into what the entry points take.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "text.h"

// A command line that does not fit the entry point: kphost names the expected form and
// exits with status 2.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A text argument: "(null)" is the null pointer, "#101" the string-resource number 101,
// anything else the text itself, in the width the entry point takes.
template <class Ch>
class TextArgument {
 public:
  explicit TextArgument(const std::string& arg) {
    if (arg == "(null)") return;
    if (arg.size() > 1 && arg[0] == '#' && arg.find_first_not_of("0123456789", 1) == std::string::npos) {
      if (arg.size() > 6 || std::stoul(arg.substr(1)) > 0xFFFF)
        throw UsageError("a string-resource number is below 65536: " + arg);
      const unsigned long id = std::stoul(arg.substr(1));
      pointer_ = reinterpret_cast<const Ch*>(static_cast<uintptr_t>(id));
      return;
    }
    text_ = Convert(arg);
    pointer_ = text_.c_str();
  }
  const Ch* get() const { return pointer_; }
  Ch* mutable_get() { return pointer_ == text_.c_str() ? text_.data() : const_cast<Ch*>(pointer_); }
  bool IsText() const { return pointer_ && pointer_ == text_.c_str(); }
  const std::basic_string<Ch>& text() const { return text_; }

 private:
  static std::basic_string<Ch> Convert(const std::string& arg) {
    if constexpr (sizeof(Ch) == 1)
      return ToNarrow(arg);
    else
      return ToWide(arg);
  }
  std::basic_string<Ch> text_;
  const Ch* pointer_ = nullptr;
};

template <class Ch>
std::string Show(const Ch* text) {
  if (!text) return "(null)";
  if constexpr (sizeof(Ch) == 1)
    return '"' + FromNarrow(text) + '"';
  else
    return '"' + FromWide(text) + '"';
}

// A number in decimal, or in hex after 0x; at most `most`.
inline uint64_t NumberArgument(const std::string& arg, uint64_t most = UINT64_MAX) {
  const bool hex = arg.size() > 2 && arg[0] == '0' && (arg[1] == 'x' || arg[1] == 'X');
  const std::string digits = hex ? arg.substr(2) : arg;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  uint64_t value = 0;
  bool fits = !digits.empty() && digits.find_first_not_of(allowed) == std::string::npos;
  if (fits) {
    try {
      value = std::stoull(digits, nullptr, hex ? 16 : 10);
    } catch (const std::out_of_range&) {
      fits = false;
    }
  }
  if (!fits || value > most) throw UsageError("not a number from 0 to " + std::to_string(most) + ": " + arg);
  return value;
}
