// Names and paths as Windows reads their text, shared by both libraries: names compared
// without case, the prefix and root of the long form, and the names that the ordinary
// (Win32) path rules change or take for a device.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <win32.h>

using TextView = std::basic_string_view<WCHAR>;

// Ordinal comparison without case, as CompareStringOrdinal with bIgnoreCase TRUE: unit
// by unit, each by its simple upper case, then the shorter first. Negative, 0 or positive.
int CompareIgnoringCase(TextView a, TextView b);
bool SameIgnoringCase(TextView a, TextView b);
// Whether `text` begins with `prefix`, case ignored as above.
bool StartsIgnoringCase(TextView text, TextView prefix);

// "\\?\", the prefix of the long form, which the system takes verbatim; "UNC", in any
// case, in place of the leading backslash of a network path after it.
inline constexpr TextView kLongFormPrefix = KPW("\\\\?\\");
inline constexpr TextView kNetworkInLongForm = KPW("UNC");

// Whether a path begins with "\\?\".
bool IsLongForm(TextView path);

enum class LongFormKind {
  None,   // not in long form
  Drive,  // "\\?\X:", alone or followed by '\'
  Share,  // "\\?\UNC\server\share", "UNC" in any case, alone or followed by '\'; the
          // server's and the share's names may be empty, the reader decides
  Other,  // any other long form: a volume, a device, "\\?\C:x"
};

struct LongFormRoot {
  LongFormKind kind = LongFormKind::None;
  // The units of the root, without the separator behind it: "\\?\X:" and
  // "\\?\UNC\server\share"; the prefix alone for another long form, 0 for none.
  std::size_t length = 0;
  // A share's: where its name begins, behind the server's separator (the end of the
  // text when the server has none).
  std::size_t share = 0;
};

LongFormRoot ParseLongForm(TextView path);

// The ordinary form of a long-form drive or share path ("\\?\X:\a" is "X:\a",
// "\\?\UNC\server\share\a" is "\\server\share\a"); any other path as it is.
std::basic_string<WCHAR> OrdinaryForm(TextView path);

// A name that the ordinary path rules drop or change: ".", "..", or one that ends in a
// full stop or a space. Not the empty name.
bool IsAlteredName(TextView name);

// A name that the ordinary path rules take for a device: CON, PRN, AUX, NUL, COM1 to COM9
// or LPT1 to LPT9, in any case, also with spaces behind it or with an extension
// ("nul.txt", "COM1 .log").
bool IsReservedDeviceName(TextView name);
