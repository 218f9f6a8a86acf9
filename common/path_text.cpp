#include "path_text.h"

#include <algorithm>

namespace {

constexpr WCHAR kSeparator = KPW('\\');

bool IsAscii(WCHAR unit) { return unit < 0x80; }
WCHAR AsciiUpper(WCHAR unit) { return unit >= KPW('a') && unit <= KPW('z') ? static_cast<WCHAR>(unit - 0x20) : unit; }
bool IsLetter(WCHAR unit) { return AsciiUpper(unit) >= KPW('A') && AsciiUpper(unit) <= KPW('Z'); }

int Sign(std::ptrdiff_t difference) { return (difference > 0) - (difference < 0); }

// The system's order of two texts that differ first in two units beyond ASCII, from those
// units on. In the unlikely failure of the call, the units' own order.
int CompareBeyondAscii(TextView a, TextView b) {
  switch (CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_EQUAL: return 0;
    case CSTR_GREATER_THAN: return 1;
    default: return Sign(static_cast<std::ptrdiff_t>(a.front()) - static_cast<std::ptrdiff_t>(b.front()));
  }
}

// Whether a component ends at `at`: at the end of the text or at a separator.
bool EndsAt(TextView path, std::size_t at) { return at == path.size() || path[at] == kSeparator; }

// The end of the component that begins at `from`.
std::size_t ComponentEnd(TextView path, std::size_t from) { return std::min(path.find(kSeparator, from), path.size()); }

// Names the ordinary rules take for a device, and the stems that a digit 1 to 9 follows.
constexpr TextView kDevices[] = {KPW("CON"), KPW("PRN"), KPW("AUX"), KPW("NUL")};
constexpr TextView kNumberedDevices[] = {KPW("COM"), KPW("LPT")};

}  // namespace

int CompareIgnoringCase(TextView a, TextView b) {
  // ASCII folds here, which keeps names of ASCII free of system calls. No unit beyond
  // ASCII has its upper case inside ASCII, so a pair of one of each is ordered as it is.
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    if (!IsAscii(a[i]) && !IsAscii(b[i])) {
      const int order = CompareBeyondAscii(a.substr(i, common - i), b.substr(i, common - i));
      if (order != 0) return order;
      break;
    }
    const WCHAR ua = AsciiUpper(a[i]), ub = AsciiUpper(b[i]);
    if (ua != ub) return Sign(static_cast<std::ptrdiff_t>(ua) - static_cast<std::ptrdiff_t>(ub));
  }
  return Sign(static_cast<std::ptrdiff_t>(a.size()) - static_cast<std::ptrdiff_t>(b.size()));
}

bool SameIgnoringCase(TextView a, TextView b) { return a.size() == b.size() && CompareIgnoringCase(a, b) == 0; }

bool StartsIgnoringCase(TextView text, TextView prefix) {
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsLongForm(TextView path) { return path.substr(0, kLongFormPrefix.size()) == kLongFormPrefix; }

LongFormRoot ParseLongForm(TextView path) {
  if (!IsLongForm(path)) return {};
  const std::size_t at = kLongFormPrefix.size();
  const TextView rest = path.substr(at);
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == KPW(':') && EndsAt(path, at + 2))
    return {LongFormKind::Drive, at + 2, 0};
  const std::size_t network_end = at + kNetworkInLongForm.size();
  if (StartsIgnoringCase(rest, kNetworkInLongForm) && EndsAt(path, network_end)) {
    // "UNC" alone or with a server only: a share whose name is empty.
    const std::size_t server_end = ComponentEnd(path, std::min(network_end + 1, path.size()));
    const std::size_t share = std::min(server_end + 1, path.size());
    return {LongFormKind::Share, ComponentEnd(path, share), share};
  }
  return {LongFormKind::Other, at, 0};
}

std::basic_string<WCHAR> OrdinaryForm(TextView path) {
  const LongFormRoot root = ParseLongForm(path);
  if (root.kind == LongFormKind::Drive) return std::basic_string<WCHAR>(path.substr(kLongFormPrefix.size()));
  if (root.kind == LongFormKind::Share) {
    // "\\?\UNC\server" becomes "\\server": the "UNC" goes, its separator stays after one more.
    std::basic_string<WCHAR> ordinary(1, kSeparator);
    return ordinary.append(path.substr(kLongFormPrefix.size() + kNetworkInLongForm.size()));
  }
  return std::basic_string<WCHAR>(path);
}

bool IsAlteredName(TextView name) {
  return !name.empty() && (name.back() == KPW('.') || name.back() == KPW(' '));  // also "." and ".."
}

bool IsReservedDeviceName(TextView name) {
  TextView base = name.substr(0, name.find(KPW('.')));
  while (!base.empty() && base.back() == KPW(' ')) base.remove_suffix(1);
  for (TextView device : kDevices)
    if (SameIgnoringCase(base, device)) return true;
  if (base.size() != 4 || base[3] < KPW('1') || base[3] > KPW('9')) return false;
  for (TextView stem : kNumberedDevices)
    if (StartsIgnoringCase(base, stem)) return true;
  return false;
}
