#include "path_components.h"

#include <vector>

namespace {

using View = TextView;

bool IsLetter(WCHAR c) { return (c >= KPW('A') && c <= KPW('Z')) || (c >= KPW('a') && c <= KPW('z')); }

// A long-form path has only '\' as its separator; an ordinary one also '/'.
struct Separators {
  bool slash;
  bool operator()(WCHAR c) const { return c == KPW('\\') || (slash && c == KPW('/')); }
};

std::vector<View> Split(View text, Separators is_separator) {
  std::vector<View> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// How many of `parts` make the volume ("X:" or "server", "share"), or 0 when the parts
// name no drive or share.
std::size_t VolumeParts(const std::vector<View>& parts, bool unc) {
  if (unc) {
    // "\\server\share": two empty parts before the server, both names needed.
    if (parts.size() < 4 || !parts[0].empty() || !parts[1].empty()) return 0;
    if (parts[2].empty() || parts[3].empty()) return 0;
    if (parts[2] == View(KPW(".")) || parts[2] == View(KPW("?"))) return 0;  // devices
    return 4;
  }
  const View drive = parts[0];
  return drive.size() == 2 && IsLetter(drive[0]) && drive[1] == KPW(':') ? 1 : 0;
}

// Index just behind the next backslash at or after `from`, or -1.
int32_t BehindBackslash(LPCWSTR path, int32_t length, int32_t from) {
  for (int32_t i = from; i < length; ++i)
    if (path[i] == KPW('\\')) return i + 1;
  return -1;
}

}  // namespace

bool HasAlteredName(LPCWSTR path) {
  for (View name : Split(View(path), Separators{true}))
    if (IsAlteredName(name)) return true;
  return false;
}

int32_t LevelsStart(LPCWSTR path, int32_t length) {
  const LongFormRoot root = ParseLongForm(TextView(path, static_cast<std::size_t>(length)));
  if (root.kind == LongFormKind::Drive) return static_cast<int32_t>(root.length) + 1;
  if (root.kind == LongFormKind::Share) return static_cast<int32_t>(root.share);
  if (length <= 2) return length == 0 ? -1 : 1;
  if (path[0] == KPW('\\') && path[1] == KPW('\\')) return BehindBackslash(path, length, 2);
  return 3;
}

bool HasWildcard(LPCWSTR text) {
  for (; *text; ++text)
    if (*text == KPW('*') || *text == KPW('?')) return true;
  return false;
}

DWORD DirectoryPathRefusal(const CTextW& path) {
  const View text(path.Text(), static_cast<std::size_t>(path.Length()));
  const LongFormKind kind = ParseLongForm(text).kind;
  const bool long_form = kind != LongFormKind::None;
  const bool unc = long_form ? kind == LongFormKind::Share
                             : text.size() >= 2 && Separators{true}(text[0]) && Separators{true}(text[1]);
  // A long form is read in its ordinary form, with '\' alone as its separator.
  const std::basic_string<WCHAR> spelled = OrdinaryForm(text);
  const std::vector<View> parts = Split(spelled, Separators{!long_form});
  const std::size_t volume = VolumeParts(parts, unc);
  if (volume == 0) return ERROR_INVALID_NAME;

  std::size_t names = 0;
  for (std::size_t i = volume; i < parts.size(); ++i) {
    const View name = parts[i];
    if (name.empty()) {
      if (i + 1 != parts.size()) return ERROR_INVALID_NAME;  // doubled separators
      continue;                                 // one trailing separator
    }
    for (WCHAR c : name) {
      if (c == KPW('*') || c == KPW('?')) return ERROR_INVALID_NAME;  // a pattern, not one directory
      if (c == KPW('/')) return ERROR_INVALID_NAME;  // a separator to the shell, not to the checks
    }
    if (name == View(KPW(".")) || name == View(KPW(".."))) return ERROR_INVALID_NAME;
    if (!long_form && IsAlteredName(name)) return ERROR_INVALID_NAME;
    ++names;
  }
  return names > 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;  // a root is never deleted
}
