// Asking and changing what a file handle refers to: attributes, times, size, its name on
// the volume; listings, identity and deletion have files of their own.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// The records as 64-bit Windows lays them out.
static_assert(sizeof(FILE_BASIC_INFO) == 40 && offsetof(FILE_BASIC_INFO, FileAttributes) == 32);
static_assert(sizeof(FILE_STANDARD_INFO) == 24 && offsetof(FILE_STANDARD_INFO, Directory) == 21);
static_assert(sizeof(FILE_ATTRIBUTE_TAG_INFO) == 8 && sizeof(FILE_DISPOSITION_INFO) == 1);
static_assert(sizeof(FILE_NAME_INFO) == 8 && offsetof(FILE_NAME_INFO, FileName) == 4);

LARGE_INTEGER TimeOf(const struct timespec& time) {
  const FILETIME t = FileTimeOf(time);
  LARGE_INTEGER out;
  out.QuadPart = static_cast<LONGLONG>(static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
  return out;
}

struct timespec TimespecOf(LARGE_INTEGER time) {
  constexpr long long kTicksFrom1601To1970 = 116444736000000000LL;
  const long long ticks = time.QuadPart - kTicksFrom1601To1970;
  long long seconds = ticks / 10000000, rest = ticks % 10000000;
  if (rest < 0) rest += 10000000, --seconds;
  return {static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

DWORD Query(OpenFile& file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID out, DWORD bytes) {
  if (IsListingClass(kind)) return ListThroughHandle(file, kind, out, bytes);
  if (kind == FileIdInfo) return QueryFileId(file, out, bytes);
  struct stat info;
  if (fstat(file.fd.Get(), &info) != 0) return ErrorFromErrno(errno);
  const DWORD attributes = AttributesOfHandle(file, info);
  const auto size = file.data ? static_cast<LONGLONG>(info.st_size) : 0;
  const auto fits = [&](std::size_t needed) { return out && bytes >= needed; };
  switch (kind) {
    case FileBasicInfo: {
      if (!fits(sizeof(FILE_BASIC_INFO))) return ERROR_BAD_LENGTH;
      FILE_BASIC_INFO record{};
      record.CreationTime = TimeOf(info.st_ctim);  // the host keeps no creation time here
      record.LastAccessTime = TimeOf(info.st_atim);
      record.LastWriteTime = TimeOf(info.st_mtim);
      record.ChangeTime = TimeOf(info.st_ctim);
      record.FileAttributes = attributes;
      std::memcpy(out, &record, sizeof record);
      return 0;
    }
    case FileStandardInfo: {
      if (!fits(sizeof(FILE_STANDARD_INFO))) return ERROR_BAD_LENGTH;
      FILE_STANDARD_INFO record{};
      record.AllocationSize.QuadPart = file.data ? static_cast<LONGLONG>(info.st_blocks) * 512 : 0;
      record.EndOfFile.QuadPart = size;
      record.NumberOfLinks = static_cast<DWORD>(info.st_nlink);
      record.DeletePending = DeletePending(file.opened);
      record.Directory = file.directory;
      std::memcpy(out, &record, sizeof record);
      return 0;
    }
    case FileNameInfo: {
      if (!fits(offsetof(FILE_NAME_INFO, FileName))) return ERROR_BAD_LENGTH;
      std::u16string name;
      if (DWORD error = PathOnVolume(file, name)) return error;
      // A remote file's name begins with its server and share.
      if (file.volume.on_share) name = u"\\" + file.volume.server + u"\\" + file.volume.share + name;
      auto* record = static_cast<FILE_NAME_INFO*>(out);
      record->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
      const std::size_t room = (bytes - offsetof(FILE_NAME_INFO, FileName)) / sizeof(WCHAR);
      name.copy(record->FileName, std::min(room, name.size()));
      return room < name.size() ? ERROR_MORE_DATA : 0;
    }
    case FileAttributeTagInfo: {
      if (!fits(sizeof(FILE_ATTRIBUTE_TAG_INFO))) return ERROR_BAD_LENGTH;
      const FILE_ATTRIBUTE_TAG_INFO record{attributes, file.link ? static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK) : 0};
      std::memcpy(out, &record, sizeof record);
      return 0;
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

DWORD ChangeBasic(const OpenFile& file, const FILE_BASIC_INFO& record) {
  if (!(file.rights & FILE_WRITE_ATTRIBUTES)) return ERROR_ACCESS_DENIED;
  if (file.volume_root && record.FileAttributes) return ERROR_ACCESS_DENIED;
  // Host links hold no attributes or times of their own.
  if (file.link) return record.FileAttributes || record.LastAccessTime.QuadPart || record.LastWriteTime.QuadPart
                            ? ERROR_NOT_SUPPORTED
                            : 0;
  struct stat info;
  if (fstat(file.fd.Get(), &info) != 0) return ErrorFromErrno(errno);
  if (record.FileAttributes) {
    const DWORD stored = StoreAttributesOpen(file.fd.Get(), info, record.FileAttributes);
    if (stored) return stored;
  }
  // 0 keeps a time; -1 (stop updating it) keeps it too, as nothing updates it here.
  const auto keep = [](LARGE_INTEGER t) { return t.QuadPart == 0 || t.QuadPart == -1; };
  if (keep(record.LastAccessTime) && keep(record.LastWriteTime)) return 0;
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (!keep(record.LastAccessTime)) times[0] = TimespecOf(record.LastAccessTime);
  if (!keep(record.LastWriteTime)) times[1] = TimespecOf(record.LastWriteTime);
  // Creation and change times are the host's own to keep.
  return futimens(file.fd.Get(), times) == 0 ? 0 : ErrorFromErrno(errno);
}

DWORD ChangeEndOfFile(OpenFile& file, const FILE_END_OF_FILE_INFO& record) {
  if (!(file.rights & (FILE_WRITE_DATA | FILE_APPEND_DATA))) return ERROR_ACCESS_DENIED;
  if (!file.data || file.directory || file.link || record.EndOfFile.QuadPart < 0) return ERROR_INVALID_PARAMETER;
  return ftruncate(file.fd.Get(), record.EndOfFile.QuadPart) == 0 ? 0 : ErrorFromErrno(errno);
}

DWORD Change(OpenFile& file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID in, DWORD bytes) {
  switch (kind) {
    case FileBasicInfo:
      if (!in || bytes < sizeof(FILE_BASIC_INFO)) return ERROR_BAD_LENGTH;
      return ChangeBasic(file, *static_cast<const FILE_BASIC_INFO*>(in));
    case FileDispositionInfo:
    case FileDispositionInfoEx:
      return ChangeDisposition(file, kind, in, bytes);
    case FileEndOfFileInfo:
      if (!in || bytes < sizeof(FILE_END_OF_FILE_INFO)) return ERROR_BAD_LENGTH;
      return ChangeEndOfFile(file, *static_cast<const FILE_END_OF_FILE_INFO*>(in));
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

namespace w32layer::files {

DWORD AttributesOfHandle(const OpenFile& file, const struct stat& info) {
  if (file.link) return LinkAttributes(file.directory);
  if (file.volume_root && !file.volume.on_share) return DriveRootAttributes();
  return AttributesOfOpen(file.data || file.directory ? file.fd.Get() : -1, info);
}

}  // namespace w32layer::files

extern "C" {

BOOL WINAPI GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS fileInformationClass,
                                         LPVOID fileInformation, DWORD bufferSize) {
  if (auto fault = Enter("GetFileInformationByHandleEx", HandleArg(file), fileInformationClass,
                         fileInformation, bufferSize))
    return FailWith(*fault);
  return OnFileHandle(file, [&](OpenFile& open) {
    return Query(open, fileInformationClass, fileInformation, bufferSize);
  });
}

BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS fileInformationClass,
                                       LPVOID fileInformation, DWORD bufferSize) {
  if (auto fault = Enter("SetFileInformationByHandle", HandleArg(file), fileInformationClass,
                         fileInformation, bufferSize))
    return FailWith(*fault);
  return OnFileHandle(file, [&](OpenFile& open) {
    return Change(open, fileInformationClass, fileInformation, bufferSize);
  });
}

}  // extern "C"
