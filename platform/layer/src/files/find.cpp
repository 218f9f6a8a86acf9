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

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// The record as 64-bit Windows lays it out.
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && offsetof(WIN32_FIND_DATAW, cFileName) == 44);

struct Entry {
  std::u16string name;
  DWORD attributes;
  struct stat info;
  DWORD reparse_tag;
};

// A search holds the matches of its pattern as they were when it began, in the order in
// which an NTFS directory lists them: "." and ".." first, then by name without case.
struct Search {
  std::vector<Entry> entries;
  std::size_t next = 0;
};

struct Searches {
  std::mutex mutex;
  std::set<Search*> live;
};
Searches& Live() {
  static Searches& searches = *new Searches();  // never destroyed: see internal.h
  return searches;
}

// `link`: the entry is a host symbolic link with this status of its own; it is listed as
// the link, with the link's times and no size, as Windows lists a symbolic link.
Entry MakeEntry(int root, const std::string& relative, std::u16string name, bool drive_root,
                const struct stat* link = nullptr) {
  Entry entry{std::move(name), 0, {}, 0};
  struct stat followed {};
  const Fd fd(OpenBelow(root, relative, O_PATH));
  const bool reachable = fd && fstat(fd.Get(), &followed) == 0;
  if (link) {
    entry.info = *link;
    entry.info.st_size = 0;
    entry.attributes = LinkAttributes(reachable && S_ISDIR(followed.st_mode));
    entry.reparse_tag = IO_REPARSE_TAG_SYMLINK;
    return entry;
  }
  if (reachable) entry.info = followed;
  entry.attributes = AttributesOf(root, relative, entry.info, drive_root);
  return entry;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

std::vector<Entry> Matches(const Target& dir, bool on_share, std::u16string_view pattern) {
  const int root = dir.root.Get();
  const std::string here = dir.Relative();
  std::vector<Entry> dots, named;
  // A pattern of "." or ".." (only a "\\?\" path keeps one) asks for that entry alone;
  // any other lists both dot entries or neither (see find_pattern.cpp).
  const bool dot_pattern = pattern == u"." || pattern == u"..";
  const std::u16string expression = DosExpression(pattern);
  const bool dots_listed = MatchesExpression(expression, u".");
  const auto matches_dots = [&](std::u16string_view name) { return dot_pattern ? pattern == name : dots_listed; };
  // The root of a drive has no "." and "..". At a share's root, ".." is the root again.
  if (!dir.drive_root) {
    if (matches_dots(u".")) dots.push_back(MakeEntry(root, here, u".", false));
    if (matches_dots(u"..")) {
      if (dir.volume_root)
        dots.push_back(MakeEntry(root, here, u"..", false));
      else
        dots.push_back(MakeEntry(root, dir.parent, u"..", dir.parent.empty() && !on_share));
    }
  }
  const Fd fd(dot_pattern ? Fd() : Fd(OpenBelow(root, here, O_RDONLY | O_DIRECTORY)));
  if (fd) {
    for (const std::string& host : ListDirectory(fd.Get())) {
      std::u16string name = Utf16(host);
      if (!MatchesExpression(expression, name)) continue;
      struct stat own;
      const bool link = IsLinkAt(fd.Get(), host, &own);
      named.push_back(MakeEntry(root, Join(here, host), std::move(name), false, link ? &own : nullptr));
    }
  }
  std::sort(named.begin(), named.end(), [](const Entry& a, const Entry& b) {
    const std::u16string fa = FoldedName(a.name), fb = FoldedName(b.name);
    return fa != fb ? fa < fb : a.name < b.name;
  });
  dots.insert(dots.end(), std::make_move_iterator(named.begin()), std::make_move_iterator(named.end()));
  return dots;
}

void Fill(const Entry& entry, WIN32_FIND_DATAW& data) {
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

DWORD Begin(LPCWSTR fileName, std::vector<Entry>& entries) {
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
  entries = Matches(dir, path.on_share, pattern);
  return entries.empty() ? ERROR_FILE_NOT_FOUND : 0;
}

HANDLE StartSearch(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData) {
  if (!findFileData) return FailWith(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  Search* search = nullptr;
  const DWORD error = Guarded([&] {
    std::vector<Entry> entries;
    if (DWORD failed = Begin(fileName, entries)) return failed;
    auto made = std::make_unique<Search>(Search{std::move(entries), 1});
    auto& live = Live();
    std::lock_guard lock(live.mutex);
    live.live.insert(made.get());
    search = made.release();
    return DWORD{0};
  });
  if (error) return FailWith(error), INVALID_HANDLE_VALUE;
  Fill(search->entries[0], *findFileData);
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
  if (search.next >= search.entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  Fill(search.entries[search.next++], *findFileData);
  return TRUE;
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
