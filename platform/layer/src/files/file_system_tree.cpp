// Walking and removing host trees of any depth with a bounded number of descriptors: a
// tree a hundred levels deep must not need a hundred open directories.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.h"

namespace w32layer::files {
namespace {

// A directory whose entries were listed, and the next one to descend into.
struct Level {
  std::vector<TreeEntry> entries;
  std::size_t next = 0;
};

// Lists the directory at the end of `way` and lets `visit` see it; the directory is
// closed again before the walk goes on.
DWORD Visit(int parent, const std::vector<std::string>& way, const TreeVisit& visit, Level& level) {
  const Fd dir(OpenDirectoryWay(parent, way, O_RDONLY));
  if (!dir) return ErrorFromErrno(-dir.Get());
  for (std::string& name : ListDirectory(dir.Get())) {
    struct stat info;
    if (fstatat(dir.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    level.entries.push_back({std::move(name), S_ISDIR(info.st_mode)});
  }
  return visit(dir.Get(), way, level.entries);
}

}  // namespace

DWORD WalkTree(int parent, const std::string& name, const TreeVisit& visit, const TreeLeave& leave) {
  std::vector<std::string> way{name};
  std::vector<Level> levels(1);
  if (DWORD error = Visit(parent, way, visit, levels.back())) return error;
  while (!levels.empty()) {
    Level& level = levels.back();
    while (level.next < level.entries.size() && !level.entries[level.next].directory) ++level.next;
    if (level.next < level.entries.size()) {
      way.push_back(level.entries[level.next++].name);
      levels.emplace_back();
      if (DWORD error = Visit(parent, way, visit, levels.back())) return error;
      continue;
    }
    const std::string done = std::move(way.back());
    way.pop_back();
    levels.pop_back();
    const Fd above(way.empty() ? Fd(dup(parent)) : Fd(OpenDirectoryWay(parent, way, O_RDONLY)));
    if (!above) return ErrorFromErrno(way.empty() ? errno : -above.Get());
    if (DWORD error = leave(above.Get(), done)) return error;
  }
  return 0;
}

DWORD RemoveTree(int parent, const std::string& name) {
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return ErrorFromErrno(errno);
  if (!S_ISDIR(info.st_mode)) {
    if (unlinkat(parent, name.c_str(), 0) != 0) return ErrorFromErrno(errno);
    return 0;
  }
  // Files and links go as their directory is visited, directories once they are empty.
  const auto visit = [](int dir, const std::vector<std::string>&, const std::vector<TreeEntry>& entries) -> DWORD {
    struct stat own;
    // A read-only directory still gives up its entries, also to a caller who is not root.
    if (fstat(dir, &own) == 0 && !(own.st_mode & S_IWUSR)) fchmod(dir, own.st_mode | S_IWUSR);
    for (const TreeEntry& entry : entries)
      if (!entry.directory && unlinkat(dir, entry.name.c_str(), 0) != 0 && errno != ENOENT)
        return ErrorFromErrno(errno);
    return 0;
  };
  const auto leave = [](int above, const std::string& done) -> DWORD {
    if (unlinkat(above, done.c_str(), AT_REMOVEDIR) != 0) return ErrorFromErrno(errno);
    return 0;
  };
  return WalkTree(parent, name, visit, leave);
}

}  // namespace w32layer::files
