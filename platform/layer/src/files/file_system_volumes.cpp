// The volumes: drive letters and network shares, each served from a host directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "file_system.h"

using namespace w32layer::files;

namespace {

using ShareKey = std::pair<std::u16string, std::u16string>;  // folded server and share

struct Table {
  std::mutex mutex;
  std::map<char, std::string> drives;
  std::map<ShareKey, std::string> shares;
  // Host directories of drives opened for looking only, by their path; emptied whenever
  // a mapping changes.
  std::map<std::string, std::shared_ptr<const KeptRoot>> kept_roots;
};
constexpr std::size_t kMostKeptRoots = 32;
Table& Volumes() {
  static Table& table = *new Table();  // never destroyed: see internal.h
  return table;
}

char DriveLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') throw std::invalid_argument("not a drive letter");
  return letter;
}

// $TMPDIR/w32layer-<uid>/C, made on first use; never a directory of another user.
std::optional<std::string> SandboxDrive() {
  const char* temp = std::getenv("TMPDIR");
  const std::string mine = std::string(temp && *temp ? temp : "/tmp") + "/w32layer-" +
                           std::to_string(getuid());
  if (mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info;
  if (lstat(mine.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return std::nullopt;
  const std::string drive = mine + "/C";
  if (mkdir(drive.c_str(), 0755) != 0 && errno != EEXIST) return std::nullopt;
  return drive;
}

std::optional<std::string> DriveDirectory(char16_t letter) {
  const char drive = static_cast<char>(letter);
  {
    auto& table = Volumes();
    std::lock_guard lock(table.mutex);
    if (auto it = table.drives.find(drive); it != table.drives.end()) return it->second;
  }
  const std::string variable = std::string("W32LAYER_DRIVE_") + drive;
  if (const char* directory = std::getenv(variable.c_str()); directory && *directory) return directory;
  if (drive == 'C') return SandboxDrive();
  return std::nullopt;
}

}  // namespace

namespace w32layer::files {

DWORD OpenVolume(const WinPath& path, Fd& root) {
  std::string directory;
  if (path.on_share) {
    auto& table = Volumes();
    std::lock_guard lock(table.mutex);
    const std::u16string server = FoldedName(path.server);
    auto it = table.shares.find({server, FoldedName(path.share)});
    if (it == table.shares.end()) {
      auto known = table.shares.lower_bound({server, u""});
      const bool server_known = known != table.shares.end() && known->first.first == server;
      return server_known ? ERROR_BAD_NET_NAME : ERROR_BAD_NETPATH;
    }
    directory = it->second;
  } else {
    auto found = DriveDirectory(path.drive);
    if (!found) return ERROR_PATH_NOT_FOUND;
    directory = *found;
  }
  root = Fd(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) return path.on_share ? ERROR_BAD_NET_NAME : ERROR_PATH_NOT_FOUND;
  return 0;
}

std::shared_ptr<const KeptRoot> KeptDriveRoot(char16_t drive) {
  const auto directory = DriveDirectory(drive);
  if (!directory) return nullptr;
  auto& table = Volumes();
  {
    std::lock_guard lock(table.mutex);
    if (auto it = table.kept_roots.find(*directory); it != table.kept_roots.end()) return it->second;
  }
  auto root = std::make_shared<const KeptRoot>(
      KeptRoot{Fd(open(directory->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), *directory});
  if (!root->fd) return nullptr;
  std::lock_guard lock(table.mutex);
  if (table.kept_roots.size() >= kMostKeptRoots) table.kept_roots.clear();
  return table.kept_roots.emplace(*directory, std::move(root)).first->second;
}

}  // namespace w32layer::files

namespace w32layer {

DriveMapping::DriveMapping(char letter, std::string host_directory) : letter_(DriveLetter(letter)) {
  auto& table = Volumes();
  std::lock_guard lock(table.mutex);
  table.kept_roots.clear();
  if (auto it = table.drives.find(letter_); it != table.drives.end()) previous_ = it->second;
  table.drives[letter_] = std::move(host_directory);
}

DriveMapping::~DriveMapping() {
  auto& table = Volumes();
  std::lock_guard lock(table.mutex);
  table.kept_roots.clear();
  if (previous_)
    table.drives[letter_] = *previous_;
  else
    table.drives.erase(letter_);
}

NetworkShare::NetworkShare(std::u16string server, std::u16string share, std::string host_directory)
    : server_(FoldedName(server)), share_(FoldedName(share)) {
  if (server_.empty() || share_.empty()) throw std::invalid_argument("a share needs a server and a name");
  auto& table = Volumes();
  std::lock_guard lock(table.mutex);
  auto& entry = table.shares[{server_, share_}];
  if (!entry.empty()) previous_ = entry;
  entry = std::move(host_directory);
}

NetworkShare::~NetworkShare() {
  auto& table = Volumes();
  std::lock_guard lock(table.mutex);
  if (previous_)
    table.shares[{server_, share_}] = *previous_;
  else
    table.shares.erase({server_, share_});
}

}  // namespace w32layer
