#include "entry_handles.h"

#include <atomic>

#include "failure_error.h"
#include "path_text.h"

namespace {

// Information classes newer than the oldest system the build targets, with their
// documented numbers and layouts.
const auto kFileIdClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);           // FileIdInfo
const auto kDispositionExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);    // FileDispositionInfoEx
struct FileIdInformation {  // FILE_ID_INFO
  ULONGLONG volume_serial;
  BYTE file_id[16];
};
struct DispositionEx {  // FILE_DISPOSITION_INFO_EX
  DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1, kDispositionPosix = 0x2, kDispositionIgnoreReadOnly = 0x10;

// Systems without the extended disposition (Wine, FAT volumes, old Windows) refuse it as
// a parameter or a function; asked once per process after that.
std::atomic<bool> extended_refused{false};

bool IsRefusedClass(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
}

// Attributes that a handle may set; the rest (directory, reparse point) are the system's.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  basic.FileAttributes = (attributes & kSettable) ? (attributes & kSettable) : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

DWORD RemoveClassic(HANDLE handle, DWORD attributes, bool ignore_read_only) {
  const bool cleared = ignore_read_only && (attributes & FILE_ATTRIBUTE_READONLY) &&
                       SetAttributes(handle, attributes & ~FILE_ATTRIBUTE_READONLY);
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
    return ERROR_SUCCESS;
  const DWORD error = FailureError();
  if (cleared) SetAttributes(handle, attributes);  // what stays keeps its attributes
  return error;
}

}  // namespace

DWORD AskAttributes(HANDLE handle, DWORD& attributes) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return FailureError();
  attributes = tag.FileAttributes;
  return ERROR_SUCCESS;
}

DWORD AskIdentity(HANDLE handle, Identity& identity) {
  FileIdInformation id{};
  if (GetFileInformationByHandleEx(handle, kFileIdClass, &id, sizeof id)) {
    identity.volume = id.volume_serial;
    const BYTE* bytes = id.file_id;
    identity.file_low = identity.file_high = 0;
    for (int i = 7; i >= 0; --i) identity.file_low = identity.file_low << 8 | bytes[i];
    for (int i = 15; i >= 8; --i) identity.file_high = identity.file_high << 8 | bytes[i];
    return ERROR_SUCCESS;
  }
  // Systems without the class: the older call's serial and index.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return FailureError();
  identity.volume = info.dwVolumeSerialNumber;
  identity.file_low = static_cast<ULONGLONG>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  identity.file_high = 0;
  return ERROR_SUCCESS;
}

WideText JoinedName(const WideText& directory, const WideText& name) {
  WideText joined;
  joined.reserve(directory.size() + 1 + name.size());
  joined = directory;
  if (joined.empty() || joined.back() != KPW('\\')) joined += KPW('\\');
  return joined += name;
}

DWORD CheckIsEntry(HANDLE directory, const WideText& directory_name, const WideText& name, HANDLE entry,
                   WideText& reported) {
  if (const DWORD error = ResolvedName(entry, reported)) return error;
  if (reported == JoinedName(directory_name, name)) return ERROR_SUCCESS;
  if (!IsAlteredName(name)) return kStoppedAtLink;
  WideText shorter = name;
  while (!shorter.empty() && (shorter.back() == KPW('.') || shorter.back() == KPW(' '))) shorter.pop_back();
  if (reported != JoinedName(directory_name, shorter)) return kStoppedAtLink;
  if (shorter.empty()) return ERROR_SUCCESS;  // no entry has an empty name
  // The re-spelled name must not be another entry, which a link could have led to.
  FileHandle other;
  const DWORD error = OpenRelative(directory, shorter, Access::Look, Kind::Any, other);
  if (IsGoneError(error)) return ERROR_SUCCESS;
  if (error) return error;
  Identity mine, its;
  if (AskIdentity(entry, mine) || AskIdentity(other.get(), its)) return kStoppedAtLink;
  return mine == its ? ERROR_SUCCESS : kStoppedAtLink;
}

DWORD RemoveThrough(HANDLE handle, DWORD attributes, bool ignore_read_only) {
  if (!extended_refused.load(std::memory_order_relaxed)) {
    DispositionEx disposition{kDispositionDelete | kDispositionPosix |
                              (ignore_read_only ? kDispositionIgnoreReadOnly : 0)};
    if (SetFileInformationByHandle(handle, kDispositionExClass, &disposition, sizeof disposition))
      return ERROR_SUCCESS;
    const DWORD error = FailureError();
    if (!IsRefusedClass(error)) return error;
    extended_refused.store(true, std::memory_order_relaxed);
  }
  return RemoveClassic(handle, attributes, ignore_read_only);
}

bool RemovalWaitsForClose() { return extended_refused.load(std::memory_order_relaxed); }
