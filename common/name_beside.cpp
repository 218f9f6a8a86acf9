#include "name_beside.h"

#include "random_bits.h"

namespace {

using Text = std::basic_string<WCHAR>;

constexpr TextView kExtension = KPW(".tmp");
constexpr std::size_t kRandomDigits = 16;
constexpr std::size_t kMostIdDigits = 10;  // 4294967295

// "\\server\share\..." becomes "\\?\UNC\server\share\...", "C:\..." becomes "\\?\C:\...";
// the device form "\\.\" stays as it is.
Text LongFormOf(const Text& full) {
  if (IsLongForm(full) || full.rfind(KPW("\\\\.\\"), 0) == 0) return full;
  if (full.rfind(KPW("\\\\"), 0) == 0) return Text(kLongFormPrefix) + Text(kNetworkInLongForm) + full.substr(1);
  return Text(kLongFormPrefix) + full;
}

// The system's full form of the path.
DWORD FullPath(LPCWSTR path, Text& full) {
  full.assign(MAX_PATH, 0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // An empty path fails on some systems without an error of its own.
    SetLastError(ERROR_SUCCESS);
    const DWORD units = GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (units == 0) return GetLastError() ? GetLastError() : ERROR_INVALID_NAME;
    if (units < full.size()) {
      full.resize(units);
      return 0;
    }
    full.assign(units, 0);  // the units it needs, with the terminator
  }
  return ERROR_INVALID_NAME;
}

bool IsDigit(WCHAR c) { return c >= KPW('0') && c <= KPW('9'); }
bool IsLowerHex(WCHAR c) { return IsDigit(c) || (c >= KPW('a') && c <= KPW('f')); }

}  // namespace

DWORD FolderBeside(LPCWSTR path, Text& folder) {
  Text full;
  if (IsLongForm(path)) {
    full = path;
  } else if (DWORD error = FullPath(path, full)) {
    return error;
  }
  const std::size_t cut = full.find_last_of(KPW('\\'));
  if (cut == Text::npos) return ERROR_INVALID_NAME;
  folder = LongFormOf(full.substr(0, cut + 1));
  return 0;
}

Text NameBeside(const Text& folder, TextView tag) {
  Text name = folder + KPW("~");
  name.append(tag);
  name += KPW('-');
  for (WCHAR c : std::to_string(GetCurrentProcessId())) name += c;
  name += KPW('-');
  const unsigned long long bits = UnpredictableBits();
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) name += static_cast<WCHAR>(kHex[(bits >> shift) & 0xF]);
  name.append(kExtension);
  return name;
}

std::optional<DWORD> CreatorOf(TextView name, TextView tag) {
  // "~", the tag, "-"
  if (name.size() < tag.size() + 2 || name[0] != KPW('~') || name.substr(1, tag.size()) != tag ||
      name[tag.size() + 1] != KPW('-'))
    return std::nullopt;
  name.remove_prefix(tag.size() + 2);
  // the process id: decimal, without a leading zero
  std::size_t digits = 0;
  unsigned long long id = 0;
  while (digits < name.size() && IsDigit(name[digits])) id = id * 10 + (name[digits++] - KPW('0'));
  if (digits == 0 || digits > kMostIdDigits || name[0] == KPW('0') || id > 0xFFFFFFFFULL) return std::nullopt;
  name.remove_prefix(digits);
  // "-", the random digits, the extension, and nothing else
  if (name.size() != 1 + kRandomDigits + kExtension.size() || name[0] != KPW('-')) return std::nullopt;
  for (std::size_t i = 1; i <= kRandomDigits; ++i)
    if (!IsLowerHex(name[i])) return std::nullopt;
  if (name.substr(1 + kRandomDigits) != kExtension) return std::nullopt;
  return static_cast<DWORD>(id);
}
