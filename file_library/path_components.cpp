#include "path_components.h"

#include <vector>

#include "long_path.h"

namespace {

using View = std::basic_string_view<WCHAR>;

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

bool SameIgnoringCase(View a, View b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](WCHAR c) { return c >= KPW('a') && c <= KPW('z') ? static_cast<WCHAR>(c - 0x20) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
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

}  // namespace

bool IsAlteredName(const WCHAR* name, int32_t length) {
  if (length <= 0) return false;
  const WCHAR last = name[length - 1];
  return last == KPW('.') || last == KPW(' ');  // also "." and ".."
}

bool HasAlteredName(LPCWSTR path) {
  for (View name : Split(View(path), Separators{true}))
    if (IsAlteredName(name.data(), static_cast<int32_t>(name.size()))) return true;
  return false;
}

bool HasWildcard(LPCWSTR text) {
  for (; *text; ++text)
    if (*text == KPW('*') || *text == KPW('?')) return true;
  return false;
}

DWORD DirectoryPathRefusal(const CTextW& path) {
  View text(path.Text(), static_cast<std::size_t>(path.Length()));
  const bool long_form = IsLongForm(path.Text());
  bool unc = false;
  if (long_form) {
    text.remove_prefix(4);
    if (text.size() >= 4 && SameIgnoringCase(text.substr(0, 4), View(KPW("UNC\\")))) {
      text.remove_prefix(3);  // leaves "\server\share\..."; one more '\' makes it "\\server"
      unc = true;
    }
  } else {
    unc = text.size() >= 2 && Separators{true}(text[0]) && Separators{true}(text[1]);
  }
  const std::basic_string<WCHAR> spelled = unc && long_form ? KPW("\\") + std::basic_string<WCHAR>(text)
                                                            : std::basic_string<WCHAR>(text);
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
    if (!long_form && IsAlteredName(name.data(), static_cast<int32_t>(name.size()))) return ERROR_INVALID_NAME;
    ++names;
  }
  return names > 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;  // a root is never deleted
}
