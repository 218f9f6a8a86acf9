#include "nt_file_calls.h"

#include <atomic>
#include <vector>

#include "failure_error.h"
#include "ntdll_lookup.h"

// Calls through procedures found by name: their declared types are ours, not the
// system's, which a function-type sanitizer would flag although the layouts agree.
#if defined(__clang__)
#define KP_CALLS_FOUND_PROCEDURES __attribute__((no_sanitize("function")))
#else
#define KP_CALLS_FOUND_PROCEDURES
#endif

namespace {

using Status = LONG;

struct CountedText {  // UNICODE_STRING
  USHORT length;      // in bytes, without a terminator
  USHORT maximum_length;
  WCHAR* buffer;
};

struct ObjectAttributes {  // OBJECT_ATTRIBUTES
  ULONG length;
  HANDLE root_directory;
  CountedText* object_name;
  ULONG attributes;
  void* security_descriptor;
  void* security_quality_of_service;
};

struct IoStatus {  // IO_STATUS_BLOCK
  union {
    Status status;
    void* pointer;
  };
  ULONG_PTR information;
};

using NtOpenFileFunction = Status(WINAPI*)(HANDLE*, ACCESS_MASK, ObjectAttributes*, IoStatus*, ULONG, ULONG);
using NtQueryObjectFunction = Status(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
using StatusToErrorFunction = ULONG(WINAPI*)(Status);

constexpr ULONG kDontReparse = 0x1000;  // OBJ_DONT_REPARSE
constexpr ULONG kDirectoryFile = 0x1, kNonDirectoryFile = 0x40, kSynchronousIo = 0x20,
                kForBackupIntent = 0x4000, kOpenReparsePoint = 0x200000;
constexpr ULONG kObjectNameInformation = 1;
constexpr Status kInvalidParameter = static_cast<Status>(0xC000000D);
constexpr Status kSharingViolation = static_cast<Status>(0xC0000043);
constexpr Status kInfoLengthMismatch = static_cast<Status>(0xC0000004);
constexpr Status kBufferOverflow = static_cast<Status>(0x80000005);
constexpr Status kDeletePendingStatus = static_cast<Status>(0xC0000056);

constexpr ULONG kKindOptions[] = {0, kDirectoryFile, kNonDirectoryFile};

// Systems before the flag existed refuse OBJ_DONT_REPARSE as a parameter; asked once.
std::atomic<bool> dont_reparse_refused{false};

// A procedure found once is kept for the process (ntdll stays loaded); one not found is
// looked for again on the next call.
template <class Function>
Function Procedure(std::atomic<Function>& kept, const char* name) {
  Function found = kept.load(std::memory_order_acquire);
  if (!found && (found = FindNtdll<Function>(name))) kept.store(found, std::memory_order_release);
  return found;
}
std::atomic<NtOpenFileFunction> open_file{nullptr};
std::atomic<NtQueryObjectFunction> query_object{nullptr};
std::atomic<StatusToErrorFunction> status_to_error{nullptr};

KP_CALLS_FOUND_PROCEDURES DWORD ErrorOf(Status status) {
  if (status >= 0) return ERROR_SUCCESS;
  if (status == kDeletePendingStatus) return kDeletePending;  // the system calls it access denied
  const auto translate = Procedure(status_to_error, "RtlNtStatusToDosError");
  return translate ? AsFailure(translate(status)) : ERROR_GEN_FAILURE;
}

KP_CALLS_FOUND_PROCEDURES Status Open(NtOpenFileFunction open, HANDLE directory, const WideText& name,
                                      Access access, Kind kind, HANDLE& handle) {
  CountedText text{static_cast<USHORT>(name.size() * sizeof(WCHAR)),
                   static_cast<USHORT>(name.size() * sizeof(WCHAR)), const_cast<WCHAR*>(name.data())};
  const ULONG options =
      kSynchronousIo | kForBackupIntent | kOpenReparsePoint | kKindOptions[static_cast<int>(kind)];
  Status status = kInvalidParameter;
  for (bool with_flag : {true, false}) {
    if (with_flag && dont_reparse_refused.load(std::memory_order_relaxed)) continue;
    ObjectAttributes attributes{sizeof(ObjectAttributes), directory, &text, with_flag ? kDontReparse : 0,
                                nullptr, nullptr};
    IoStatus io{};
    status = open(&handle, static_cast<ACCESS_MASK>(access), &attributes, &io,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, options);
    if (status != kInvalidParameter || !with_flag) break;
    dont_reparse_refused.store(true, std::memory_order_relaxed);
  }
  return status;
}

}  // namespace

DWORD OpenRelative(HANDLE directory, const WideText& name, Access access, Kind kind, FileHandle& opened) {
  if (name.size() > 0x7FFF) return ERROR_FILENAME_EXCED_RANGE;
  const auto open = Procedure(open_file, "NtOpenFile");
  if (!open) return ERROR_PROC_NOT_FOUND;
  Status status = 0;
  // A virus scanner or indexer holds a fresh file for a moment: a few short waits.
  for (DWORD attempt = 0, pause = 2; attempt < 5; ++attempt, pause *= 2) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    status = Open(open, directory, name, access, kind, handle);
    if (status >= 0) {
      *opened.Receive() = handle;
      return ERROR_SUCCESS;
    }
    if (status != kSharingViolation || attempt == 4) break;
    Sleep(pause);
  }
  return ErrorOf(status);
}

KP_CALLS_FOUND_PROCEDURES DWORD ResolvedName(HANDLE handle, WideText& name) {
  const auto query = Procedure(query_object, "NtQueryObject");
  if (!query) return ERROR_PROC_NOT_FOUND;
  // OBJECT_NAME_INFORMATION: a counted text whose units follow it in the same block.
  std::vector<ULONG_PTR> block(128);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ULONG needed = 0;
    const ULONG bytes = static_cast<ULONG>(block.size() * sizeof(ULONG_PTR));
    const Status status = query(handle, kObjectNameInformation, block.data(), bytes, &needed);
    if (status == kInfoLengthMismatch || status == kBufferOverflow) {
      block.resize(needed / sizeof(ULONG_PTR) + 2 > block.size() ? needed / sizeof(ULONG_PTR) + 2 : block.size() * 2);
      continue;
    }
    if (status < 0) return ErrorOf(status);
    const auto* text = reinterpret_cast<const CountedText*>(block.data());
    name.assign(text->buffer, text->length / sizeof(WCHAR));
    return ERROR_SUCCESS;
  }
  return ERROR_INSUFFICIENT_BUFFER;
}

bool IsGoneError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == kDeletePending;
}
