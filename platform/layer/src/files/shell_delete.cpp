// The shell's file operation: deletion of files and of directories with their contents.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// The record as 64-bit Windows lays it out.
static_assert(sizeof(SHFILEOPSTRUCTW) == 56 && offsetof(SHFILEOPSTRUCTW, fFlags) == 32 &&
              offsetof(SHFILEOPSTRUCTW, lpszProgressTitle) == 48);

// The shell's own result codes, older than the Win32 error values.
constexpr int kRootDirectory = 0x74;  // a drive's or share's root
constexpr int kCancelled = 0x75;      // cancelled by the user
constexpr int kInvalidFiles = 0x7C;   // no usable source list
// Paths of MAX_PATH units or more, in their ordinary form, are refused before anything
// is deleted: a name of the list (DE_FILENAMETOOLONG), a path inside a tree that would
// be deleted (DE_PATHTOODEEP, "the path exceeds or would exceed MAX_PATH").
constexpr int kPathTooDeep = 0x79;
constexpr int kFileNameTooLong = 0x81;

// The list for the trace, as a C literal: every unit up to and including the zero that
// ends the list, zeros as \0, so that the terminators can be counted.
std::string ListArg(PCZZWSTR list) {
  if (!list) return "NULL";
  std::string out = "\"";
  std::u16string name;
  for (std::size_t i = 0;; ++i) {
    if (list[i] != 0) {
      name += list[i];
      continue;
    }
    for (char c : Utf8(name)) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    name.clear();
    out += "\\0";
    if (i == 0 || list[i - 1] == 0) break;
  }
  return out + '"';
}

std::vector<std::u16string> Names(PCZZWSTR list) {
  std::vector<std::u16string> names;
  if (!list) return names;
  for (const WCHAR* p = list; *p; p += names.back().size() + 1) names.emplace_back(p);
  return names;
}

// An entry to delete: its name in a directory that is held open, and its ordinary path.
struct Doomed {
  std::shared_ptr<Fd> parent;
  std::string name;
  std::u16string path;
};

std::u16string Join(const std::u16string& directory, const std::string& name) {
  return directory + (directory.ends_with(u'\\') ? u"" : u"\\") + Utf16(name);
}

// What the deletion of an entry by its ordinary path meets: nothing (0), or the error of
// a reserved device name, which names the device and not the entry (see device_names.cpp).
int DeviceError(const std::u16string& path) {
  WinPath parsed;
  if (ParsePath(path.c_str(), PathUse::ShellItem, parsed)) return 0;
  return static_cast<int>(DeviceCall(parsed, DeviceUse::Change).value_or(0));
}

// 0, or what stops the deletion of the tree below `name` (a directory, never entered
// through a link) before it begins: kPathTooDeep when a path in it reaches MAX_PATH, the
// error of an entry named like a device, which the shell's deletion by path cannot reach.
int CheckTree(int parent, const std::string& name, const std::u16string& path) {
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return 0;
  int found = 0;
  const auto visit = [&](int, const std::vector<std::string>& way, const std::vector<TreeEntry>& entries) -> DWORD {
    std::u16string here = path;
    for (std::size_t i = 1; i < way.size(); ++i) here = Join(here, way[i]);
    for (const TreeEntry& entry : entries) {
      const std::u16string below = Join(here, entry.name);
      if (below.size() >= MAX_PATH) found = kPathTooDeep;
      else if (DeviceNamed(Utf16(entry.name)) != Device::None) found = DeviceError(below);
      if (found) return 1;
    }
    return 0;
  };
  // A directory that cannot be read is left to the deletion, which reports it.
  WalkTree(parent, name, visit, [](int, const std::string&) { return DWORD{0}; });
  return found;
}

std::shared_ptr<Fd> OpenDirectory(const Target& target, const std::string& relative) {
  return std::make_shared<Fd>(OpenBelow(target.root.Get(), relative, O_RDONLY | O_DIRECTORY));
}

bool IsEmptyDirectory(const Target& target) {
  const Fd dir(OpenBelow(target.root.Get(), target.Relative(), O_RDONLY | O_DIRECTORY));
  return dir && ListDirectory(dir.Get()).empty();
}

// A pattern in the last name stands for every entry of its directory that matches it,
// never "." or "..".
int CollectMatches(WinPath path, FILEOP_FLAGS flags, std::vector<Doomed>& doomed) {
  const std::u16string pattern = path.names.back();
  path.names.pop_back();
  path.trailing_separator = false;
  Target dir;
  if (DWORD error = Locate(path, dir)) return static_cast<int>(error);
  if (!dir.IsDirectory()) return ERROR_PATH_NOT_FOUND;
  const auto parent = OpenDirectory(dir, dir.Relative());
  if (!*parent) return static_cast<int>(ErrorFromErrno(-parent->Get()));
  bool matched = false;
  const std::u16string here = path.Text();
  for (const std::string& host : ListDirectory(parent->Get())) {
    if (!MatchesPattern(pattern, Utf16(host))) continue;
    matched = true;
    struct stat info;
    const bool directory =
        fstatat(parent->Get(), host.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    // Directories stay when only files are asked for, or no descent into directories.
    if (directory && (flags & (FOF_FILESONLY | FOF_NORECURSION))) continue;
    std::u16string entry = Join(here, host);
    if (entry.size() >= MAX_PATH) return kPathTooDeep;
    doomed.push_back({parent, host, std::move(entry)});
  }
  return matched ? 0 : ERROR_FILE_NOT_FOUND;
}

int Collect(const std::u16string& item, FILEOP_FLAGS flags, std::vector<Doomed>& doomed) {
  WinPath path;
  if (DWORD error = ParsePath(item.c_str(), PathUse::ShellItem, path)) return static_cast<int>(error);
  if (path.names.empty()) return kRootDirectory;
  if (path.Text().size() >= MAX_PATH) return kFileNameTooLong;
  if (auto answer = DeviceCall(path, DeviceUse::Change)) return static_cast<int>(*answer);
  if (HasWildcard(path.names.back())) return CollectMatches(std::move(path), flags, doomed);
  Target target;
  if (DWORD error = Locate(path, target)) return static_cast<int>(error);
  if (!target.exists) return ERROR_FILE_NOT_FOUND;
  // Without recursion a directory goes only when there is nothing in it.
  // A link goes as itself, whatever it leads to.
  if ((flags & FOF_NORECURSION) && !target.link && target.IsDirectory() && !IsEmptyDirectory(target))
    return ERROR_DIR_NOT_EMPTY;
  const auto parent = OpenDirectory(target, target.parent);
  if (!*parent) return static_cast<int>(ErrorFromErrno(-parent->Get()));
  // A file named in the list goes just like a directory.
  path.trailing_separator = false;
  doomed.push_back({parent, target.name, path.Text()});
  return 0;
}

int Delete(SHFILEOPSTRUCTW& operation) {
  const std::vector<std::u16string> items = Names(operation.pFrom);
  if (items.empty()) return kInvalidFiles;
  // Every name is checked before anything is deleted: a bad name costs nothing.
  std::vector<Doomed> doomed;
  for (const auto& item : items)
    if (int result = Collect(item, operation.fFlags, doomed)) return result;
  for (const Doomed& entry : doomed) {
    if (int result = DeviceError(entry.path)) return result;  // a match named like a device
    if (int result = CheckTree(entry.parent->Get(), entry.name, entry.path)) return result;
  }
  // The shell asks unless told not to, with an owner window or without one.
  if (!(operation.fFlags & FOF_NOCONFIRMATION) && !AskDeleteConfirmation()) {
    operation.fAnyOperationsAborted = TRUE;
    return kCancelled;
  }
  // There is no recycle bin here: with FOF_ALLOWUNDO too, deletion is final, as on a
  // volume without one.
  for (const Doomed& entry : doomed) {
    const DWORD error = RemoveTree(entry.parent->Get(), entry.name);
    if (error == ERROR_FILE_NOT_FOUND) continue;  // went with an earlier name of the list
    if (error) {
      operation.fAnyOperationsAborted = TRUE;
      return static_cast<int>(error);
    }
  }
  return 0;
}

// The result of an injected fault: the error, and for 0 still a failure, as the
// operation reports failures by a nonzero result.
int FaultCode(DWORD fault) { return fault ? static_cast<int>(fault) : static_cast<int>(ERROR_INVALID_FUNCTION); }

}  // namespace

extern "C" int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp) {
  if (!lpFileOp) {
    if (auto fault = Enter("SHFileOperationW", std::string("NULL"))) return FaultCode(*fault);
    return ERROR_INVALID_PARAMETER;
  }
  SHFILEOPSTRUCTW& operation = *lpFileOp;
  if (auto fault = Enter("SHFileOperationW", static_cast<const void*>(operation.hwnd), operation.wFunc,
                         Deferred{[&] { return ListArg(operation.pFrom); }}, Hex{operation.fFlags}, operation.lpszProgressTitle))
    return FaultCode(*fault);
  operation.fAnyOperationsAborted = FALSE;
  switch (operation.wFunc) {
    case FO_DELETE:
      return static_cast<int>(Guarded([&] { return static_cast<DWORD>(Delete(operation)); }));
    case FO_MOVE:
    case FO_COPY:
    case FO_RENAME:
      return ERROR_NOT_SUPPORTED;  // the layer models deletion only
    default:
      return ERROR_INVALID_PARAMETER;
  }
}
