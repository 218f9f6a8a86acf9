// The text arguments of the narrow entry points, widened byte for byte before any
// registry call. A null text stays null; a text that is given but cannot be widened (the
// empty text among them) fails the call.
#pragma once

#include <win32.h>

#include "widen_argument.h"

namespace KPWinRegistry {

class NarrowArgument {
 public:
  explicit NarrowArgument(LPCSTR text) : given_(text != nullptr), wide_(text) {}
  NarrowArgument(const NarrowArgument&) = delete;
  NarrowArgument& operator=(const NarrowArgument&) = delete;

  // False when the call must end with its failure value.
  explicit operator bool() const { return !given_ || static_cast<bool>(wide_); }
  LPCWSTR get() const { return given_ ? wide_.get() : nullptr; }

 private:
  bool given_;
  WidenedArgument wide_;
};

// What a refused argument ends an export with that says why it failed.
inline constexpr DWORD kRefusedArgument = ERROR_INVALID_PARAMETER;

// Widens the sub-key name and then the value name of a narrow entry point and runs the
// wide work with them; a name that cannot be widened ends the call with kRefusedArgument.
template <class Work>
DWORD WithWideNames(LPCSTR subkey, LPCSTR value, Work&& work) {
  NarrowArgument wide_subkey(subkey);
  if (!wide_subkey) return kRefusedArgument;
  NarrowArgument wide_value(value);
  if (!wide_value) return kRefusedArgument;
  return work(wide_subkey.get(), wide_value.get());
}

// The same for one text.
template <class Work>
DWORD WithWideText(LPCSTR text, Work&& work) {
  NarrowArgument wide(text);
  return wide ? static_cast<DWORD>(work(wide.get())) : kRefusedArgument;
}

}  // namespace KPWinRegistry
