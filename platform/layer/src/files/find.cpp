// Directory searches: FindFirstFileW, FindFirstFileExW, FindNextFileW, FindClose.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "file_system.h"
#include "find_listing.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// The record as 64-bit Windows lays it out.
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && offsetof(WIN32_FIND_DATAW, cFileName) == 44);

// A search holds its listing; FindNextFileW hands out one entry after another.
struct Search {
  Listing listing;
};

struct Searches {
  std::mutex mutex;
  std::set<Search*> live;
};
Searches& Live() {
  static Searches& searches = *new Searches();  // never destroyed: see internal.h
  return searches;
}

void Fill(const FoundEntry& entry, WIN32_FIND_DATAW& data) {
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = entry.attributes;
  data.dwReserved0 = entry.reparse_tag;
  data.ftCreationTime = FileTimeOf(entry.info.st_ctim);
  data.ftLastAccessTime = FileTimeOf(entry.info.st_atim);
  data.ftLastWriteTime = FileTimeOf(entry.info.st_mtim);
  if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const auto size = static_cast<unsigned long long>(entry.info.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  // Names of an NTFS volume fit; a longer host name is cut, as it could not be opened anyway.
  const std::size_t units = std::min<std::size_t>(entry.name.size(), MAX_PATH - 1);
  entry.name.copy(data.cFileName, units);
}

DWORD Begin(LPCWSTR fileName, std::unique_ptr<Search>& search) {
  if (!fileName || !*fileName) return ERROR_PATH_NOT_FOUND;
  const std::u16string_view raw(fileName);
  const bool verbatim = raw.starts_with(u"\\\\?\\");
  // A trailing separator leaves the search without a pattern.
  if (raw.back() == u'\\' || (!verbatim && raw.back() == u'/')) return ERROR_FILE_NOT_FOUND;
  WinPath path;
  if (DWORD error = ParsePath(fileName, PathUse::Search, path)) return error;
  if (path.names.empty()) return ERROR_FILE_NOT_FOUND;
  const std::u16string pattern = path.names.back();
  path.names.pop_back();
  path.trailing_separator = false;
  Target dir;
  if (DWORD error = Locate(path, dir)) return error;
  if (!dir.exists || dir.link_error == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (dir.link_error) return dir.link_error;
  if (!dir.IsDirectory()) return ERROR_DIRECTORY;
  search.reset(new Search{Listing(path, dir, pattern)});
  return search->listing.Empty() ? ERROR_FILE_NOT_FOUND : 0;
}

HANDLE StartSearch(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData) {
  if (!findFileData) return FailWith(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  Search* search = nullptr;
  const DWORD error = Guarded([&] {
    std::unique_ptr<Search> made;
    if (DWORD failed = Begin(fileName, made)) return failed;
    FoundEntry first;
    made->listing.Next(first);
    auto& live = Live();
    std::lock_guard lock(live.mutex);
    live.live.insert(made.get());
    search = made.release();
    Fill(first, *findFileData);
    return DWORD{0};
  });
  if (error) return FailWith(error), INVALID_HANDLE_VALUE;
  Adjust(Resource::FindHandle, +1);
  return search;
}

}  // namespace

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData) {
  if (auto fault = Enter("FindFirstFileW", fileName, static_cast<const void*>(findFileData)))
    return FailWith(*fault), INVALID_HANDLE_VALUE;
  return StartSearch(fileName, findFileData);
}

HANDLE WINAPI FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevelId, LPVOID findFileData,
                               FINDEX_SEARCH_OPS searchOp, LPVOID searchFilter, DWORD additionalFlags) {
  if (auto fault = Enter("FindFirstFileExW", fileName, infoLevelId, findFileData, searchOp, searchFilter,
                         Hex{additionalFlags}))
    return FailWith(*fault), INVALID_HANDLE_VALUE;
  // Both levels fill the same record: the layer's names have no short forms. Limiting to
  // directories is advisory, and NTFS ignores it, as the layer does. Names are always
  // matched without case.
  const bool level_known = infoLevelId == FindExInfoStandard || infoLevelId == FindExInfoBasic;
  const bool search_known = searchOp == FindExSearchNameMatch || searchOp == FindExSearchLimitToDirectories;
  if (!level_known || !search_known || searchFilter || (additionalFlags & ~DWORD{FIND_FIRST_EX_LARGE_FETCH}))
    return FailWith(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  return StartSearch(fileName, static_cast<LPWIN32_FIND_DATAW>(findFileData));
}

BOOL WINAPI FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData) {
  if (auto fault = Enter("FindNextFileW", findFile, static_cast<const void*>(findFileData)))
    return FailWith(*fault);
  auto& live = Live();
  std::lock_guard lock(live.mutex);
  auto it = live.live.find(static_cast<Search*>(findFile));
  if (it == live.live.end()) return FailWith(ERROR_INVALID_HANDLE);
  if (!findFileData) return FailWith(ERROR_INVALID_PARAMETER);
  Search& search = **it;
  bool found = false;
  if (DWORD error = Guarded([&] {
        FoundEntry entry;
        found = search.listing.Next(entry);
        if (found) Fill(entry, *findFileData);
        return DWORD{0};
      }))
    return FailWith(error);
  return found ? TRUE : FailWith(ERROR_NO_MORE_FILES);
}

BOOL WINAPI FindClose(HANDLE findFile) {
  if (auto fault = Enter("FindClose", findFile)) return FailWith(*fault);
  Search* search = static_cast<Search*>(findFile);
  {
    auto& live = Live();
    std::lock_guard lock(live.mutex);
    if (!live.live.erase(search)) return FailWith(ERROR_INVALID_HANDLE);
  }
  delete search;
  Adjust(Resource::FindHandle, -1);
  return TRUE;
}

}  // extern "C"
