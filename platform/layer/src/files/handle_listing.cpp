// Listing a directory through its handle: GetFileInformationByHandleEx with the
// directory classes, records packed as NTFS packs them, the place kept in the handle.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace w32layer::files {
namespace {

// The records as 64-bit Windows lays them out.
static_assert(offsetof(FILE_ID_BOTH_DIR_INFO, ShortName) == 70 && offsetof(FILE_ID_BOTH_DIR_INFO, FileId) == 96 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, FileName) == 104 && sizeof(FILE_ID_BOTH_DIR_INFO) == 112);
static_assert(offsetof(FILE_FULL_DIR_INFO, FileName) == 68 && sizeof(FILE_FULL_DIR_INFO) == 72);

// The fields both records share, in the same places.
static_assert(offsetof(FILE_ID_BOTH_DIR_INFO, EaSize) == offsetof(FILE_FULL_DIR_INFO, EaSize));

struct ListingClass {
  FILE_INFO_BY_HANDLE_CLASS kind;
  bool restart;
  bool ids;  // FILE_ID_BOTH_DIR_INFO, else FILE_FULL_DIR_INFO
};
constexpr ListingClass kClasses[] = {
    {FileIdBothDirectoryInfo, false, true},
    {FileIdBothDirectoryRestartInfo, true, true},
    {FileFullDirectoryInfo, false, false},
    {FileFullDirectoryRestartInfo, true, false},
};

const ListingClass* ClassOf(FILE_INFO_BY_HANDLE_CLASS kind) {
  for (const ListingClass& known : kClasses)
    if (known.kind == kind) return &known;
  return nullptr;
}

// One entry as a record tells it.
struct Described {
  std::u16string name;
  struct stat info {};
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
  bool data = false;  // a file: size and allocation count
};

bool SameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The stored attributes of an entry that is a file or a directory, read through it.
DWORD AttributesIn(int dir, const std::string& name, const struct stat& info) {
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return AttributesFrom(info, std::nullopt);
  const Fd entry(openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  return AttributesOfOpen(entry.Get(), info);
}

// "." and "..": the directory itself and the one above, which at a share's root is the
// root again (a drive's root lists neither).
bool DescribeDot(const OpenFile& file, const std::string& name, Described& out) {
  const int dir = file.fd.Get();
  if (fstat(dir, &out.info) != 0) return false;
  if (name == "." || file.volume_root) {
    out.attributes = AttributesOfOpen(dir, out.info);
    return true;
  }
  const Fd up(openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat root;
  if (!up || fstat(up.Get(), &out.info) != 0 || fstat(file.root.Get(), &root) != 0) return false;
  const bool drive_root = !file.volume.on_share && SameObject(out.info, root);
  out.attributes = drive_root ? DriveRootAttributes() : AttributesOfOpen(up.Get(), out.info);
  return true;
}

// An entry of the directory, a link shown as itself; false when it is gone.
bool Describe(const OpenFile& file, const std::string& name, Described& out) {
  out.name = Utf16(name);
  if (name == "." || name == "..") return DescribeDot(file, name, out);
  const int dir = file.fd.Get();
  if (fstatat(dir, name.c_str(), &out.info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(out.info.st_mode)) {
    const Fd target(FollowFrom(file.root.Get(), dir, name));
    struct stat followed;
    out.attributes = LinkAttributes(target && fstat(target.Get(), &followed) == 0 && S_ISDIR(followed.st_mode));
    out.reparse_tag = IO_REPARSE_TAG_SYMLINK;
    return true;
  }
  out.attributes = AttributesIn(dir, name, out.info);
  out.data = S_ISREG(out.info.st_mode);
  return true;
}

LARGE_INTEGER Time(const struct timespec& time) {
  const FILETIME t = FileTimeOf(time);
  LARGE_INTEGER out;
  out.QuadPart = static_cast<LONGLONG>(static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
  return out;
}

LARGE_INTEGER Quad(long long value) {
  LARGE_INTEGER out;
  out.QuadPart = value;
  return out;
}

// Writes the record at `at`: its fixed part, and as many of the name's units as `room`
// bytes hold.
void Write(const Described& entry, bool ids, BYTE* at, std::size_t room) {
  FILE_ID_BOTH_DIR_INFO record{};  // FILE_FULL_DIR_INFO is its first 68 bytes, name apart
  record.CreationTime = Time(entry.info.st_ctim);  // the host keeps no creation time here
  record.LastAccessTime = Time(entry.info.st_atim);
  record.LastWriteTime = Time(entry.info.st_mtim);
  record.ChangeTime = Time(entry.info.st_ctim);
  record.EndOfFile = Quad(entry.data ? static_cast<long long>(entry.info.st_size) : 0);
  record.AllocationSize = Quad(entry.data ? static_cast<long long>(entry.info.st_blocks) * 512 : 0);
  record.FileAttributes = entry.attributes;
  record.FileNameLength = static_cast<DWORD>(entry.name.size() * sizeof(WCHAR));
  record.EaSize = entry.reparse_tag;
  record.FileId = Quad(static_cast<long long>(entry.info.st_ino));
  const std::size_t fixed = ids ? offsetof(FILE_ID_BOTH_DIR_INFO, FileName) : offsetof(FILE_FULL_DIR_INFO, FileName);
  std::memcpy(at, &record, ids ? fixed : offsetof(FILE_FULL_DIR_INFO, EaSize) + sizeof(DWORD));
  const std::size_t units = std::min(entry.name.size(), (room - fixed) / sizeof(WCHAR));
  std::memcpy(at + fixed, entry.name.data(), units * sizeof(WCHAR));
}

// Reads the names anew: the dot entries first where they are listed, then by folded name.
void Begin(const OpenFile& file, DirectoryCursor& cursor) {
  std::vector<std::pair<std::u16string, std::string>> sorted;
  ForEachDirectoryName(file.fd.Get(), [&](std::string_view host) {
    sorted.emplace_back(FoldedName(Utf16(host)), std::string(host));
  });
  std::sort(sorted.begin(), sorted.end());
  cursor.names.clear();
  if (!(file.volume_root && !file.volume.on_share)) cursor.names = {".", ".."};
  for (auto& [folded, host] : sorted) cursor.names.push_back(std::move(host));
  cursor.next = 0;
  cursor.begun = true;
}

std::size_t Aligned(std::size_t offset) { return (offset + 7) & ~std::size_t{7}; }

}  // namespace

bool IsListingClass(FILE_INFO_BY_HANDLE_CLASS kind) { return ClassOf(kind) != nullptr; }

DWORD ListThroughHandle(OpenFile& file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID out, DWORD bytes) {
  const ListingClass& listing = *ClassOf(kind);
  if (!file.directory || file.link) return ERROR_INVALID_PARAMETER;
  if (!(file.rights & FILE_LIST_DIRECTORY)) return ERROR_ACCESS_DENIED;
  const std::size_t fixed =
      listing.ids ? offsetof(FILE_ID_BOTH_DIR_INFO, FileName) : offsetof(FILE_FULL_DIR_INFO, FileName);
  if (!out || bytes < fixed) return ERROR_BAD_LENGTH;
  auto* buffer = static_cast<BYTE*>(out);
  std::lock_guard lock(file.cursor.mutex);
  DirectoryCursor& cursor = file.cursor;
  if (listing.restart || !cursor.begun) Begin(file, cursor);
  std::size_t at = 0;
  std::optional<std::size_t> previous;  // where the record before begins

  for (; cursor.next < cursor.names.size(); ++cursor.next) {
    Described entry;
    if (!Describe(file, cursor.names[cursor.next], entry)) continue;  // gone meanwhile
    const std::size_t needed = fixed + entry.name.size() * sizeof(WCHAR);
    if (at + needed > bytes) {
      if (previous) break;
      // Not even one record: its fixed part and what fits of its name, kept for next time.
      Write(entry, listing.ids, buffer, bytes);
      return ERROR_MORE_DATA;
    }
    Write(entry, listing.ids, buffer + at, needed);
    // NextEntryOffset leads each record: 0 in the last, which this one is for now.
    if (previous) {
      const auto offset = static_cast<DWORD>(at - *previous);
      std::memcpy(buffer + *previous, &offset, sizeof offset);
    }
    previous = at;
    at = Aligned(at + needed);
  }
  return previous ? 0 : ERROR_NO_MORE_FILES;
}

}  // namespace w32layer::files
