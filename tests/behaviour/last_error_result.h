// The flag and the thread's last error of one call of the exports that say why they
// failed. The last error is set to a marker first: a success must leave it as it was.
#pragma once

#include <win32.h>

#include <cstdint>
#include <string>

inline constexpr DWORD kUntouchedError = 0x2BAD;

struct FlagAndError {
  uint64_t flag;
  DWORD error;  // the last error after the call: kUntouchedError after a success
};

template <class Call>
FlagAndError WithLastError(Call&& call) {
  SetLastError(kUntouchedError);
  const uint64_t flag = call();
  return {flag, GetLastError()};
}

// A text in the width of a form: byte for byte for W, as it is for A.
template <class Ch>
std::basic_string<Ch> InWidth(const std::string& text) {
  std::basic_string<Ch> out;
  for (unsigned char c : text) out += static_cast<Ch>(c);
  return out;
}

// The text argument of a case: null for "(null)".
template <class Ch>
const Ch* Arg(const std::basic_string<Ch>& text) {
  static const std::basic_string<Ch> kNull = InWidth<Ch>("(null)");
  return text == kNull ? nullptr : text.c_str();
}
