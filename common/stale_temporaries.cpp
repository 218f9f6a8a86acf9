#include "stale_temporaries.h"

#include <algorithm>
#include <vector>

#include "name_beside.h"
#include "plain_entry.h"
#include "unique_handle.h"

namespace {

using Text = std::basic_string<WCHAR>;

struct FileTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { CloseHandle(handle); }
};
using File = UniqueHandle<FileTraits>;

struct SearchTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { FindClose(handle); }
};
using Search = UniqueHandle<SearchTraits>;

struct ProcessTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { CloseHandle(handle); }
};
using Process = UniqueHandle<ProcessTraits>;

constexpr unsigned long long kTicksPerSecond = 10000000;  // of a file time

unsigned long long Ticks(const LARGE_INTEGER& time) { return static_cast<unsigned long long>(time.QuadPart); }
unsigned long long Ticks(const FILETIME& time) {
  return static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Whether the process with this id still runs. One that cannot be asked (another user's,
// a protected one) is taken to run; only "no such process" (87) says it does not.
bool Runs(DWORD id) {
  if (id == GetCurrentProcessId()) return true;
  Process process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  return !GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}

// Whether the file was made, written or changed (its security, its name) lately. A copy
// takes its source's write time, so that one alone would say nothing. Asked through a
// handle for attributes only, which keeps out no other open.
bool Recent(const Text& path, unsigned long long now) {
  File file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FILE_BASIC_INFO basic{};
  if (!file || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) return true;
  unsigned long long latest = Ticks(basic.CreationTime);
  for (const LARGE_INTEGER& time : {basic.LastWriteTime, basic.ChangeTime}) latest = std::max(latest, Ticks(time));
  return latest + kStaleAfterSeconds * kTicksPerSecond > now;
}

// Removes the file if it is a plain file of ours under that name, and clears a read-only
// attribute it took from its source first.
void RemoveThroughHandle(const Text& folder, TextView name) {
  const Text path = folder + Text(name);
  File file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return;
  if (!IsPlainFileEntry(file.get(), folder, name, NameCase::Exact)) return;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) return;
  if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) {
    const DWORD rest = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
    basic = FILE_BASIC_INFO{};
    basic.FileAttributes = rest ? rest : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic)) return;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

void RemoveStaleTemporaries(const Text& folder, TextView tag) {
  Text pattern = folder + KPW("~");
  pattern.append(tag);
  pattern += KPW("-*.tmp");
  WIN32_FIND_DATAW found;
  Search search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!search) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const unsigned long long now = Ticks(now_time);
  do {
    const TextView name(found.cFileName);
    const std::optional<DWORD> creator = CreatorOf(name, tag);
    if (!creator || (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) continue;
    // A temporary of a process that runs stays while it is recent: its maker may still
    // come to it (the open below would keep that out).
    if (Runs(*creator) && Recent(folder + Text(name), now)) continue;
    RemoveThroughHandle(folder, name);
  } while (FindNextFileW(search.get(), &found));
}
