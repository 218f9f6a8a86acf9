#include "entry_examination.h"

#include <vector>

#include "failure_error.h"

namespace {

// Attributes that a handle may set; the rest (directory, reparse point) are the system's.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  basic.FileAttributes = (attributes & kSettableAttributes) ? (attributes & kSettableAttributes) : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool EndsInDotOrSpace(const WideText& name) {
  return !name.empty() && (name.back() == KPW('.') || name.back() == KPW(' '));
}

// Whether a handle's report names `expected`, one component at a time. A component that
// ends in full stops or spaces may come back without them: some systems report names in
// the Win32 form although they opened the entry as named.
bool Reports(const WideText& reported, const WideText& expected) {
  std::size_t r = 0, e = 0;
  while (true) {
    const std::size_t r_end = std::min(reported.find(KPW('\\'), r), reported.size());
    const std::size_t e_end = std::min(expected.find(KPW('\\'), e), expected.size());
    WideText got = reported.substr(r, r_end - r), want = expected.substr(e, e_end - e);
    if (!SameFileName(got, want)) {
      if (!EndsInDotOrSpace(want)) return false;
      while (EndsInDotOrSpace(want)) want.pop_back();
      if (!SameFileName(got, want)) return false;
    }
    if (r_end == reported.size() || e_end == expected.size()) return r_end == reported.size() && e_end == expected.size();
    r = r_end + 1;
    e = e_end + 1;
  }
}

}  // namespace

bool SameFileName(const WideText& a, const WideText& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

bool IsGone(const WideText& path) { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

WideText JoinPath(const WideText& directory, const WideText& name) {
  WideText path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (path.empty() || path.back() != KPW('\\')) path += KPW('\\');
  return path += name;
}

WideText NameOnVolume(HANDLE handle) {
  // FILE_NAME_INFO: a length in bytes, then the name's units; a name up to the system's
  // path limit fits the second try.
  std::vector<DWORD> buffer(1 + 256);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (GetFileInformationByHandleEx(handle, FileNameInfo, info, bytes))
      return WideText(info->FileName, info->FileNameLength / sizeof(WCHAR));
    if (GetLastError() != ERROR_MORE_DATA) break;
    buffer.resize(1 + (static_cast<std::size_t>(info->FileNameLength) + sizeof(WCHAR)) / sizeof(DWORD) + 1);
  }
  return {};
}

Entry ExamineEntry(const Place& directory, const WideText& name, DWORD listed_attributes, Rights rights,
                   bool ask_handle) {
  Entry entry;
  const WideText path = JoinPath(directory.path, name);
  const DWORD access = FILE_READ_ATTRIBUTES | (rights == Rights::Remove ? DELETE | FILE_WRITE_ATTRIBUTES : 0);
  // Sharing everything; the entry itself, not what a link in its last part leads to, and
  // a directory as well as a file.
  *entry.handle.Receive() = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  FILE_ATTRIBUTE_TAG_INFO tag{listed_attributes, 0};
  const bool examined =
      entry.handle &&
      (!ask_handle || GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) &&
      !(entry.on_volume = NameOnVolume(entry.handle.get())).empty();
  if (!examined) {
    entry.error = FailureError();  // Unreadable
    return entry;
  }
  entry.attributes = tag.FileAttributes;
  if (!Reports(entry.on_volume, JoinPath(directory.on_volume, name)))
    entry.kind = EntryKind::Unsafe;  // the system went through a link instead of opening it
  else if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    entry.kind = EntryKind::Link;
  else if (listed_attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    entry.kind = EntryKind::Unsafe;  // listed as a link, opened as something else
  else
    entry.kind = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
  if (entry.kind == EntryKind::Unsafe) entry.error = kStoppedAtLink;
  return entry;
}

DWORD RemoveExamined(Entry& entry, bool clear_read_only) {
  const HANDLE handle = entry.handle.get();
  const bool cleared = clear_read_only && (entry.attributes & FILE_ATTRIBUTE_READONLY) &&
                       SetAttributes(handle, entry.attributes & ~FILE_ATTRIBUTE_READONLY);
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    const DWORD error = FailureError();
    if (cleared) SetAttributes(handle, entry.attributes);  // what stays keeps its attributes
    return error;
  }
  entry.handle.Reset();  // the entry goes now, or with the last handle
  return ERROR_SUCCESS;
}
