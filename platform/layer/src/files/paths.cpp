// Win32 path parsing: ordinary paths are made absolute and normalised, "\\?\" paths are
// taken literally, network paths name a server and a share.
#include <algorithm>
#include <cstddef>

#include "file_system.h"

namespace w32layer::files {
namespace {

constexpr std::size_t kMaxName = 255;         // units in one name on an NTFS volume
constexpr std::size_t kMaxVerbatim = 32767;   // units in a whole "\\?\" path
constexpr std::size_t kMaxNewDirectory = 248; // MAX_PATH less room for an 8.3 name

bool IsSearch(PathUse use) { return use == PathUse::Search || use == PathUse::ShellItem; }
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t Upper(char16_t letter) { return letter >= u'a' ? static_cast<char16_t>(letter - 32) : letter; }
bool IsDriveSpec(std::u16string_view s) { return s.size() == 2 && IsLetter(s[0]) && s[1] == u':'; }

// Characters that no name on the volume may hold; wildcards only in a search pattern.
bool IsValidInName(char16_t c, bool pattern) {
  if (c < 0x20) return false;
  switch (c) {
    case u':': case u'|': case u'/': case u'\\':
      return false;
    case u'*': case u'?': case u'<': case u'>': case u'"':  // the DOS wildcards too
      return pattern;
    default:
      return true;
  }
}

DWORD CheckNames(const WinPath& path, PathUse use) {
  for (std::size_t i = 0; i < path.names.size(); ++i) {
    const std::u16string& name = path.names[i];
    const bool pattern =
        IsSearch(use) && i + 1 == path.names.size() && !path.trailing_separator;
    // A search may ask for the "." and ".." entries themselves; no path goes through them.
    const bool dots = name == u"." || name == u"..";
    if (name.empty() || (dots && !pattern) || name.size() > kMaxName) return ERROR_INVALID_NAME;
    for (char16_t c : name)
      if (!IsValidInName(c, pattern)) return ERROR_INVALID_NAME;
  }
  return 0;
}

std::vector<std::u16string> Split(std::u16string_view text, bool any_separator) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (c == u'\\' || (any_separator && c == u'/'))
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The names behind a root, as Win32 normalisation leaves them: runs of separators count
// as one, "." goes, ".." takes the name before it away (never the root), a name in the
// middle loses one trailing period, and the last name loses all trailing periods and
// spaces unless the text ends in a separator. So does a search pattern, before its DOS
// form is made: "*." is "*" then, every name (Windows lists them all, Wine too).
void Normalize(std::u16string_view rest, WinPath& out) {
  // The non-empty parts between separators, as views of the text.
  std::vector<std::u16string_view> parts;
  parts.reserve(1 + static_cast<std::size_t>(std::count_if(rest.begin(), rest.end(), IsSeparator)));
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > at) parts.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  bool trailing = !rest.empty() && IsSeparator(rest.back());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::u16string_view name = parts[i];
    const bool last = i + 1 == parts.size() && !trailing;
    if (name == u".") continue;
    if (name == u"..") {
      if (!out.names.empty()) out.names.pop_back();
      continue;
    }
    if (last) {
      const std::size_t kept = name.find_last_not_of(u". ");
      name = name.substr(0, kept == std::u16string_view::npos ? 0 : kept + 1);
      if (name.empty()) {
        trailing = true;  // "C:\dir\.." less its dots is "C:\dir\"
        continue;
      }
    } else if (!last && name.size() >= 2 && name.back() == u'.' && name[name.size() - 2] != u'.') {
      name.remove_suffix(1);
    }
    out.names.emplace_back(name);
  }
  out.trailing_separator = trailing;
}

// The length of the path's Text(), without making it.
std::size_t TextLength(const WinPath& path) {
  std::size_t length = path.on_share ? 3 + path.server.size() + path.share.size() : 2;
  if (path.names.empty()) return length + 1;
  for (const auto& name : path.names) length += 1 + name.size();
  return length + (path.trailing_separator ? 1 : 0);
}

DWORD Finish(WinPath& out, PathUse use, std::size_t prefix_length) {
  if (DWORD error = CheckNames(out, use)) return error;
  // Ordinary paths are limited to MAX_PATH, with its terminator, as on Windows without
  // the long-path opt-in; a new directory to less.
  const std::size_t length = TextLength(out) + prefix_length;
  if (use == PathUse::ShellItem) return 0;  // the shell measures its paths itself
  if (use == PathUse::NewDirectory && length >= kMaxNewDirectory) return ERROR_FILENAME_EXCED_RANGE;
  if (length >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
  return 0;
}

// `rest` follows the two leading separators of "\\server\share\...".
DWORD ParseUnc(std::u16string_view rest, PathUse use, WinPath& out, std::size_t prefix_length) {
  out.on_share = true;
  const std::size_t server_end = std::min(rest.find(u'\\'), rest.size());
  out.server = rest.substr(0, server_end);
  if (out.server.empty()) return ERROR_BAD_PATHNAME;
  rest.remove_prefix(std::min(server_end + 1, rest.size()));
  const std::size_t share_end = std::min(rest.find(u'\\'), rest.size());
  out.share = rest.substr(0, share_end);
  rest.remove_prefix(share_end);
  Normalize(rest, out);
  return Finish(out, use, prefix_length);
}

// `full` is "X:\..." with backslashes only.
DWORD ParseDrive(std::u16string_view full, PathUse use, WinPath& out, std::size_t prefix_length) {
  out.drive = Upper(full[0]);
  Normalize(full.substr(3), out);
  return Finish(out, use, prefix_length);
}

// "\\.\..." (or "\\?\" written with a forward slash): normalised like an ordinary path,
// below the device named first. Drives and UNC are the devices the layer has.
DWORD ParseDevice(std::u16string_view rest, PathUse use, WinPath& out) {
  const std::size_t device_end = std::min(rest.find(u'\\'), rest.size());
  const std::u16string_view device = rest.substr(0, device_end);
  if (device.empty()) return ERROR_INVALID_NAME;
  if (IsDriveSpec(device)) {
    if (device_end == rest.size()) return ERROR_INVALID_PARAMETER;  // the volume, not its root
    return ParseDrive(rest, use, out, 4);
  }
  if (SameName(device, u"UNC") && device_end < rest.size())
    return ParseUnc(rest.substr(device_end + 1), use, out, 6);
  return ERROR_FILE_NOT_FOUND;
}

// After "\\?\": only '\' separates, and nothing is collapsed or trimmed.
DWORD ParseVerbatim(std::u16string_view rest, PathUse use, WinPath& out) {
  out.verbatim = true;
  if (rest.size() + 4 > kMaxVerbatim) return ERROR_FILENAME_EXCED_RANGE;
  if (rest.empty()) return ERROR_INVALID_NAME;
  std::vector<std::u16string> parts = Split(rest, false);
  std::size_t first_name;
  if (IsDriveSpec(parts[0])) {
    // "\\?\C:" is the volume device, which the file calls refuse; "\\?\C:\" is its root.
    if (parts.size() == 1) return ERROR_INVALID_PARAMETER;
    out.drive = Upper(parts[0][0]);
    first_name = 1;
  } else if (SameName(parts[0], u"UNC")) {
    if (parts.size() < 2 || parts[1].empty()) return ERROR_BAD_PATHNAME;
    out.on_share = true;
    out.server = parts[1];
    if (parts.size() > 2) out.share = parts[2];
    first_name = 3;
  } else {
    // Any other name after the prefix is no volume: a single name is missing, and so is
    // the directory of a longer path.
    return parts.size() == 1 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  for (std::size_t i = first_name; i < parts.size(); ++i) out.names.push_back(std::move(parts[i]));
  if (!out.names.empty() && out.names.back().empty()) {
    out.names.pop_back();
    out.trailing_separator = true;
  }
  return CheckNames(out, use);
}

// The root of the current directory: "C:" or "\\server\share".
std::u16string CurrentRoot(const std::u16string& current) {
  if (current.size() >= 2 && current[0] == u'\\') {
    std::size_t at = current.find(u'\\', 2);
    at = at == std::u16string::npos ? current.size() : current.find(u'\\', at + 1);
    return current.substr(0, at == std::u16string::npos ? current.size() : at);
  }
  return current.substr(0, 2);
}

}  // namespace

std::u16string WinPath::Text() const {
  std::u16string text = on_share ? u"\\\\" + server + u"\\" + share : std::u16string{drive, u':'};
  if (names.empty()) return text + u"\\";
  for (const auto& name : names) text += u"\\" + name;
  if (trailing_separator) text += u'\\';
  return text;
}

DWORD ParsePath(const WCHAR* text, PathUse use, WinPath& out) {
  out = WinPath{};
  if (!text || !*text) return ERROR_PATH_NOT_FOUND;
  const std::u16string_view raw(text);
  if (raw.starts_with(u"\\\\?\\")) return ParseVerbatim(raw.substr(4), use, out);

  std::u16string path(raw);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  if (path.starts_with(u"\\\\")) {
    if (path.size() >= 3 && (path[2] == u'.' || path[2] == u'?')) {
      if (path.size() == 3) return ERROR_INVALID_NAME;
      if (path[3] == u'\\') return ParseDevice(std::u16string_view(path).substr(4), use, out);
    }
    return ParseUnc(std::u16string_view(path).substr(2), use, out, 0);
  }

  // An absolute drive path needs nothing else.
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == u':' && path[2] == u'\\') return ParseDrive(path, use, out, 0);

  // Relative forms are completed from the current directory, then normalised as a whole,
  // so that ".." may take names of the current directory away.
  const std::u16string current = CurrentDirectoryText();
  std::u16string full;
  if (path[0] == u'\\') {
    full = CurrentRoot(current) + path;
  } else if (path.size() >= 2 && IsLetter(path[0]) && path[1] == u':') {
    if (Upper(path[0]) == current[0] && current[1] == u':') {
      full = current + u"\\" + path.substr(2);
    } else {
      // No current directory is kept for other drives: their root stands in.
      full = std::u16string{Upper(path[0]), u':', u'\\'} + path.substr(2);
    }
  } else {
    full = current + u"\\" + path;
  }
  if (full.starts_with(u"\\\\")) return ParseUnc(std::u16string_view(full).substr(2), use, out, 0);
  return ParseDrive(full, use, out, 0);
}

}  // namespace w32layer::files
