// Temporary drives for tests: a fresh host directory per drive, removed at the end.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "file_system.h"

namespace w32layer {
namespace {

// Read-only directories would keep their entries from a caller who is not root.
void MakeRemovable(const std::filesystem::path& root) {
  std::error_code ignored;
  namespace fs = std::filesystem;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

}  // namespace

TemporaryDrive::TemporaryDrive(char letter) {
  const char* temp = std::getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/w32layer-drive-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    throw std::runtime_error(std::string("cannot make a temporary drive: ") + std::strerror(errno));
  root_ = name.data();
  mapping_ = std::make_unique<DriveMapping>(letter, root_);
}

TemporaryDrive::~TemporaryDrive() {
  mapping_.reset();
  MakeRemovable(root_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TemporaryDrive::HostPath(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

}  // namespace w32layer
