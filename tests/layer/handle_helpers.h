// Handles for tests of deletion by handle: a handle closed at the end of its scope, opens
// by path and relative to a handle, and the NT name of a handle.
#pragma once

#include <w32layer/nt_file.h>
#include <w32layer/win32.h>

#include <string>
#include <utility>

#include "fixtures/wide.h"

namespace handles {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A directory or file, or a link, as itself.
constexpr DWORD kEntryItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  HANDLE Get() const { return handle_; }
  HANDLE* Receive() {
    Close();
    return &handle_;
  }
  explicit operator bool() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (*this) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

inline Handle OpenPath(const WideString& path, DWORD access, DWORD flags = kEntryItself) {
  return Handle(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// NtOpenFile of `name` below `root`; the status, and the handle in `out`.
inline NTSTATUS OpenRelative(HANDLE root, const WideString& name, ACCESS_MASK access, ULONG options, Handle& out,
                             ULONG attributes = 0, ULONG share = kShareAll) {
  UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(WCHAR)), static_cast<USHORT>(name.size() * sizeof(WCHAR)),
                      const_cast<WCHAR*>(name.c_str())};
  OBJECT_ATTRIBUTES object{sizeof(OBJECT_ATTRIBUTES), root, &text, attributes, nullptr, nullptr};
  IO_STATUS_BLOCK io{};
  return NtOpenFile(out.Receive(), access, &object, &io, share, options | FILE_SYNCHRONOUS_IO_NONALERT);
}

// The NT name of what a handle refers to, or "(status 0x...)".
inline WideString NtName(HANDLE handle) {
  alignas(8) BYTE buffer[1024];
  ULONG returned = 0;
  const NTSTATUS status = NtQueryObject(handle, ObjectNameInformation, buffer, sizeof buffer, &returned);
  if (status != STATUS_SUCCESS) return u"(status " + Widen(std::to_string(static_cast<ULONG>(status))) + u")";
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer);
  return WideString(name->Name.Buffer, name->Name.Length / sizeof(WCHAR));
}

inline DWORD AttributesOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ? tag.FileAttributes
                                                                                       : INVALID_FILE_ATTRIBUTES;
}

inline bool DeletePending(HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  return GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending;
}

// SetFileInformationByHandle with FileDispositionInfoEx; 0 or the last error.
inline DWORD Dispose(HANDLE handle, DWORD flags) {
  FILE_DISPOSITION_INFO_EX info{flags};
  return SetFileInformationByHandle(handle, FileDispositionInfoEx, &info, sizeof info) ? 0 : GetLastError();
}

}  // namespace handles
