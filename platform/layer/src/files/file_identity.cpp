// Who an object is: the serial of its volume and its file index (the host inode), for
// FileIdInfo and GetFileInformationByHandle; and SecondVolume, a volume of its own below a
// host directory for tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

static_assert(sizeof(FILE_ID_INFO) == 24 && sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

// What a serial stands for: a mount of the host, a host device, or a SecondVolume.
enum class VolumeKind { Mount, Device, Second };
using VolumeKey = std::pair<VolumeKind, unsigned long long>;

struct SecondVolumeEntry {
  int id;
  std::string directory;  // canonical host path, no trailing '/'
};

struct Serials {
  std::mutex mutex;
  std::map<VolumeKey, ULONGLONG> given;
  std::vector<SecondVolumeEntry> second;
  int next_id = 1;
};
Serials& Table() {
  static Serials& serials = *new Serials();  // never destroyed: see internal.h
  return serials;
}
std::atomic<int> g_second_volumes{0};

ULONGLONG Mix(ULONGLONG x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A serial for the key, the same each time it is asked in the process, and whose low 32
// bits no other key's have.
ULONGLONG SerialFor(VolumeKey key) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  if (auto it = table.given.find(key); it != table.given.end()) return it->second;
  ULONGLONG serial = Mix(key.second * 4 + static_cast<ULONGLONG>(key.first));
  const auto taken = [&](ULONGLONG candidate) {
    if (static_cast<DWORD>(candidate) == 0) return true;
    for (const auto& [other, given] : table.given)
      if (static_cast<DWORD>(given) == static_cast<DWORD>(candidate)) return true;
    return false;
  };
  while (taken(serial)) serial = Mix(serial);
  table.given.emplace(key, serial);
  return serial;
}

// The innermost SecondVolume that holds the object, if any.
std::optional<int> SecondVolumeOf(int fd) {
  if (g_second_volumes.load() == 0) return std::nullopt;
  const std::optional<std::string> host = HostPathOf(fd);
  if (!host) return std::nullopt;
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  std::optional<int> found;
  std::size_t longest = 0;
  for (const SecondVolumeEntry& entry : table.second) {
    const bool below = *host == entry.directory ||
                       (host->starts_with(entry.directory) && (*host)[entry.directory.size()] == '/');
    if (below && entry.directory.size() >= longest) {
      found = entry.id;
      longest = entry.directory.size();
    }
  }
  return found;
}

DWORD IndexHigh(const struct stat& info) { return static_cast<DWORD>(static_cast<ULONGLONG>(info.st_ino) >> 32); }
DWORD IndexLow(const struct stat& info) { return static_cast<DWORD>(info.st_ino); }

DWORD QueryByHandle(const OpenFile& file, BY_HANDLE_FILE_INFORMATION& out) {
  struct stat info;
  if (fstat(file.fd.Get(), &info) != 0) return ErrorFromErrno(errno);
  out = {};
  out.dwFileAttributes = AttributesOfHandle(file, info);
  out.ftCreationTime = FileTimeOf(info.st_ctim);  // the host keeps no creation time here
  out.ftLastAccessTime = FileTimeOf(info.st_atim);
  out.ftLastWriteTime = FileTimeOf(info.st_mtim);
  out.dwVolumeSerialNumber = static_cast<DWORD>(VolumeSerialOf(file));
  const auto size = file.data ? static_cast<ULONGLONG>(info.st_size) : 0;
  out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(size);
  out.nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
  out.nFileIndexHigh = IndexHigh(info);
  out.nFileIndexLow = IndexLow(info);
  return 0;
}

}  // namespace

namespace w32layer::files {

ULONGLONG VolumeSerialOf(const OpenFile& file) {
  if (const auto second = SecondVolumeOf(file.fd.Get()))
    return SerialFor({VolumeKind::Second, static_cast<unsigned long long>(*second)});
  // A mount's own number tells bind mounts of one file system apart; older kernels have
  // only the device.
  struct statx extended {};
  if (statx(file.fd.Get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &extended) == 0 &&
      (extended.stx_mask & STATX_MNT_ID))
    return SerialFor({VolumeKind::Mount, extended.stx_mnt_id});
  return SerialFor({VolumeKind::Device, static_cast<unsigned long long>(file.opened.st_dev)});
}

DWORD QueryFileId(const OpenFile& file, LPVOID out, DWORD bytes) {
  if (!out || bytes < sizeof(FILE_ID_INFO)) return ERROR_BAD_LENGTH;
  FILE_ID_INFO record{};
  record.VolumeSerialNumber = VolumeSerialOf(file);
  const auto inode = static_cast<ULONGLONG>(file.opened.st_ino);
  for (int i = 0; i < 8; ++i) record.FileId.Identifier[i] = static_cast<BYTE>(inode >> (8 * i));
  std::memcpy(out, &record, sizeof record);
  return 0;
}

}  // namespace w32layer::files

namespace w32layer {

SecondVolume::SecondVolume(std::string host_directory) {
  char canonical[PATH_MAX];
  struct stat info;
  if (!realpath(host_directory.c_str(), canonical) || stat(canonical, &info) != 0 || !S_ISDIR(info.st_mode))
    throw std::runtime_error("no host directory for a second volume: " + host_directory);
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  id_ = table.next_id++;
  table.second.push_back({id_, canonical});
  ++g_second_volumes;
}

SecondVolume::~SecondVolume() {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.second, [this](const SecondVolumeEntry& entry) { return entry.id == id_; });
  --g_second_volumes;
}

}  // namespace w32layer

extern "C" BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  if (auto fault = Enter("GetFileInformationByHandle", HandleArg(file), static_cast<const void*>(information)))
    return FailWith(*fault);
  return OnFileHandle(file, [&](OpenFile& open) -> DWORD {
    if (!information) return ERROR_INVALID_PARAMETER;
    return QueryByHandle(open, *information);
  });
}
