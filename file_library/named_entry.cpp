#include "named_entry.h"

#include <atomic>

#include "failure_error.h"
#include "find_search.h"
#include "path_text.h"

namespace {

bool EndsWithIgnoringCase(const WideText& text, const WideText& tail) {
  return text.size() >= tail.size() && SameIgnoringCase(TextView(text).substr(text.size() - tail.size()), tail);
}

// A system that reports names without trailing full stops and spaces reports the same
// name for "a.\T" and "a\T", so nothing below such a parent could be told from what a
// link there leads to. Where the caller's parent has such a name, the parent's reported
// name must end with it as spelled.
bool ParentSpelledBack(const WideText& parent_path, const WideText& reported) {
  std::size_t from = WideText::npos;  // the first component that ends in a full stop or space
  for (std::size_t start = 0; start < parent_path.size();) {
    const std::size_t end = std::min(parent_path.find(KPW('\\'), start), parent_path.size());
    if (from == WideText::npos && end > start && IsAlteredName(TextView(parent_path).substr(start, end - start)))
      from = start;
    start = end + 1;
  }
  if (from == WideText::npos) return true;
  WideText tail = parent_path.substr(from - 1);  // with the separator before it
  if (tail.back() == KPW('\\')) tail.pop_back();
  return EndsWithIgnoringCase(reported, tail);
}

// Opens `name` of the parent and checks that the handle is that entry.
DWORD OpenAs(NamedEntry& named, const WideText& name, Access access, Kind kind) {
  if (const DWORD error = OpenRelative(named.parent.get(), name, access, kind, named.handle)) return error;
  const DWORD error = CheckIsEntry(named.parent.get(), named.parent_name, name, named.handle.get(), named.full_name);
  if (error) named.handle.Reset();
  return error;
}

}  // namespace

DWORD OpenNamedEntry(const WideText& long_path, Access access, Kind kind, NamedEntry& named) {
  const std::size_t cut = long_path.rfind(KPW('\\'));
  const WideText name = long_path.substr(cut + 1);
  if (cut == WideText::npos || name.empty()) return ERROR_INVALID_NAME;
  // With its backslash, which a root needs ("\\?\M:" names no directory).
  const WideText parent_path = long_path.substr(0, cut + 1);
  *named.parent.Receive() = CreateFileW(parent_path.c_str(), static_cast<DWORD>(Access::List),
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!named.parent) return FailureError();
  if (const DWORD error = ResolvedName(named.parent.get(), named.parent_name)) return error;
  if (!ParentSpelledBack(parent_path, named.parent_name)) return ERROR_INVALID_NAME;

  // The caller's spelling first: what the parent holds under exactly that name.
  DWORD error = OpenAs(named, name, access, kind);
  if (error == ERROR_SUCCESS) {
    named.name = name;
    return ERROR_SUCCESS;
  }
  if (error != kStoppedAtLink && !IsGoneError(error)) return error;
  // Else the name the parent's listing gives it: another case, or the long name of a
  // short one. The same name means that the handle showed another entry.
  WIN32_FIND_DATAW found;
  {
    FindSearch search(FindFirstFileW(long_path.c_str(), &found));
    if (!search) return IsGoneError(error) ? FailureError() : error;
  }
  const WideText listed(found.cFileName);
  if (listed == name) return error;
  const bool same = SameIgnoringCase(listed, name) || SameIgnoringCase(found.cAlternateFileName, name);
  if (!same) return ERROR_FILE_NOT_FOUND;  // a looser reading of the name ("keep." for "keep")
  if ((error = OpenAs(named, listed, access, kind))) return error;
  named.name = listed;
  return ERROR_SUCCESS;
}

namespace {

// Cleared for the process once a handle's name comes back in another form (a device's).
std::atomic<bool> names_with_drives{true};

}  // namespace

DWORD OpenByReportedPath(const WideText& long_path, Access access, FileHandle& handle) {
  static constexpr TextView kDrivePrefix = KPW("\\??\\");
  const std::size_t cut = long_path.rfind(KPW('\\'));
  if (!names_with_drives.load(std::memory_order_relaxed) || !IsLongForm(long_path) || cut == WideText::npos)
    return kStoppedAtLink;
  *handle.Receive() = CreateFileW(long_path.c_str(), static_cast<DWORD>(access),
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!handle) return kStoppedAtLink;  // the slower way tells why
  WideText reported;
  if (ResolvedName(handle.get(), reported) != ERROR_SUCCESS || !StartsIgnoringCase(reported, kDrivePrefix)) {
    if (!reported.empty()) names_with_drives.store(false, std::memory_order_relaxed);
    handle.Reset();
    return kStoppedAtLink;
  }
  // "\\?\M:\d\f" is reported as "\??\M:\d\f".
  const TextView expected = TextView(long_path).substr(kLongFormPrefix.size());
  const TextView got = TextView(reported).substr(kDrivePrefix.size());
  const std::size_t name_at = cut + 1 - kLongFormPrefix.size();
  const bool same = got.size() == expected.size() && SameIgnoringCase(got.substr(0, name_at), expected.substr(0, name_at)) &&
                    got.substr(name_at) == expected.substr(name_at);
  if (!same) handle.Reset();
  return same ? ERROR_SUCCESS : kStoppedAtLink;
}
