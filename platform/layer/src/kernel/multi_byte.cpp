// MultiByteToWideChar for the one code page the layer has: the ANSI code page (1252), named
// CP_ACP or by its number. Every byte of 1252 has a unit, so no input is invalid.
#include <cstring>

#include "internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

constexpr UINT kAnsiCodePage = 1252;
// The flags Windows accepts for a single-byte code page.
constexpr DWORD kKnownFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;

}  // namespace

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int bytes,
                                          LPWSTR wide, int units) {
  if (auto fault = Enter("MultiByteToWideChar", codePage, Hex{flags}, static_cast<const void*>(multiByte), bytes, units))
    return FailWith(*fault), 0;
  if (!multiByte || bytes == 0 || bytes < -1 || units < 0 || (units > 0 && !wide) ||
      (codePage != CP_ACP && codePage != kAnsiCodePage))
    return FailWith(ERROR_INVALID_PARAMETER), 0;
  if (flags & ~kKnownFlags) return FailWith(ERROR_INVALID_FLAGS), 0;
  // -1: the text up to and including its terminator.
  const std::size_t n = bytes == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(bytes);
  if (units == 0) return static_cast<int>(n);
  if (n > static_cast<std::size_t>(units)) return FailWith(ERROR_INSUFFICIENT_BUFFER), 0;
  for (std::size_t i = 0; i < n; ++i) wide[i] = AnsiToUnit(static_cast<unsigned char>(multiByte[i]));
  return static_cast<int>(n);
}
