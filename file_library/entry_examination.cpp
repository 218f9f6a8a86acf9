#include "entry_examination.h"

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

}  // namespace

bool SameFileName(const WideText& a, const WideText& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

WideText JoinPath(const WideText& directory, const WideText& name) {
  WideText path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (path.empty() || path.back() != KPW('\\')) path += KPW('\\');
  return path += name;
}

WideText FinalPath(HANDLE handle) {
  WideText path(MAX_PATH, 0);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);  // too small: n counts the terminator too
  }
}

Entry ExamineEntry(const WideText& directory, const WideText& name, DWORD listed_attributes) {
  Entry entry;
  const WideText path = JoinPath(directory, name);
  // Delete and attribute rights, sharing everything: the entry itself, not what a link
  // in its last part leads to, and a directory as well as a file.
  *entry.handle.Receive() = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr);
  if (!entry.handle) return entry;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) return entry;
  entry.attributes = tag.FileAttributes;
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    entry.kind = EntryKind::Link;
  else if ((listed_attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !SameFileName(FinalPath(entry.handle.get()), path))
    entry.kind = EntryKind::Unsafe;  // the system went through the link instead of opening it
  else
    entry.kind = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
  return entry;
}

bool RemoveExamined(Entry& entry, bool clear_read_only) {
  const HANDLE handle = entry.handle.get();
  const bool cleared = clear_read_only && (entry.attributes & FILE_ATTRIBUTE_READONLY) &&
                       SetAttributes(handle, entry.attributes & ~FILE_ATTRIBUTE_READONLY);
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    const DWORD error = GetLastError();
    if (cleared) SetAttributes(handle, entry.attributes);  // what stays keeps its attributes
    SetLastError(error);
    return false;
  }
  entry.handle.Reset();  // the entry goes with the last handle
  return true;
}
