// Saving a key with its values and whole sub-tree to a new hive file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "file_system.h"
#include "regf_writer.h"
#include "registry_internal.h"
#include "token_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// The key as the hive holds it, built level by level without recursion, so that any
// depth fits. Volatile keys live only in memory and are left out, with everything below
// them.
regf::Key Snapshot(const KeyNode& top) {
  const auto copy = [](const KeyNode& key) {
    regf::Key out{key.name, {}, {}};
    for (const auto& value : key.values) out.values.push_back({value.name, value.type, value.data});
    return out;
  };
  regf::Key root = copy(top);
  // Each key's sub-keys are all added before any is visited: their places stay put.
  std::vector<std::pair<const KeyNode*, regf::Key*>> pending{{&top, &root}};
  while (!pending.empty()) {
    const auto [node, out] = pending.back();
    pending.pop_back();
    for (const auto& sub : node->subkeys)
      if (!sub->is_volatile) out->subkeys.push_back(copy(*sub));
    std::size_t at = 0;
    for (const auto& sub : node->subkeys)
      if (!sub->is_volatile) pending.emplace_back(sub.get(), &out->subkeys[at++]);
  }
  return root;
}

// A test's limit on what a save may write; see ScopedHiveWriteFailure.
struct WriteLimit {
  std::size_t bytes;
  DWORD error;
};
std::mutex g_limit_mutex;
std::optional<WriteLimit> g_limit;

std::optional<WriteLimit> CurrentLimit() {
  std::lock_guard lock(g_limit_mutex);
  return g_limit;
}

DWORD WriteAll(int fd, const std::vector<BYTE>& bytes) {
  std::size_t end = bytes.size();
  const std::optional<WriteLimit> limit = CurrentLimit();
  if (limit) end = std::min(end, limit->bytes);
  for (std::size_t done = 0; done < end;) {
    const ssize_t put = write(fd, bytes.data() + done, end - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return files::ErrorFromErrno(errno);
    done += static_cast<std::size_t>(put);
  }
  return end < bytes.size() ? limit->error : 0;
}

// Writes the hive into a new file under the name, as Windows' save does: a name taken
// meanwhile fails the creation (183), and a save that fails leaves no file behind.
DWORD CreateHiveFile(const files::Target& target, const std::vector<BYTE>& hive) {
  const files::Fd dir(files::OpenBelow(target.root.Get(), target.parent, O_RDONLY | O_DIRECTORY));
  if (!dir) return files::ErrorFromErrno(-dir.Get());
  DWORD error = 0;
  {
    const files::Fd out(
        openat(dir.Get(), target.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (!out) return errno == EEXIST ? ERROR_ALREADY_EXISTS : files::ErrorFromErrno(errno);
    error = WriteAll(out.Get(), hive);
  }
  if (error) unlinkat(dir.Get(), target.name.c_str(), 0);
  return error;
}

LONG Save(HKEY key, LPCWSTR file, DWORD flags) {
  if (flags != REG_STANDARD_FORMAT && flags != REG_LATEST_FORMAT && flags != REG_NO_COMPRESSION)
    return ERROR_INVALID_PARAMETER;
  if (!file) return ERROR_INVALID_PARAMETER;

  regf::Key tree;
  {
    std::lock_guard lock(RegistryMutex());
    // The handle's rights do not matter: the backup privilege is what allows a save.
    OpenKey open;
    if (LONG error = ResolveKey(key, open)) return error;
    tree = Snapshot(*open.node);
  }

  files::WinPath path;
  if (DWORD error = files::ParsePath(file, files::PathUse::Object, path)) return error;
  files::Target target;
  if (DWORD error = files::Locate(path, target)) return error;
  // The file is opened before the privilege is checked, as the save needs its handle;
  // a refused save leaves no file behind. (Wine overwrites an existing file.)
  if (target.exists) return ERROR_ALREADY_EXISTS;
  if (path.trailing_separator) return ERROR_INVALID_NAME;
  if (!ProcessPrivilegeEnabled(SE_BACKUP_NAME)) return ERROR_PRIVILEGE_NOT_HELD;

  // Every format flag gets the same file: a hive of the format's latest minor version.
  std::vector<BYTE> hive;
  try {
    hive = regf::WriteHive(tree);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception&) {
    return ERROR_CANTWRITE;  // a tree too large for the format
  }
  return static_cast<LONG>(CreateHiveFile(target, hive));
}

}  // namespace

namespace w32layer {

ScopedHiveWriteFailure::ScopedHiveWriteFailure(std::size_t bytes, DWORD error) {
  std::lock_guard lock(g_limit_mutex);
  g_limit = WriteLimit{bytes, error};
}

ScopedHiveWriteFailure::~ScopedHiveWriteFailure() {
  std::lock_guard lock(g_limit_mutex);
  g_limit.reset();
}

}  // namespace w32layer

extern "C" LSTATUS WINAPI RegSaveKeyExW(HKEY key, LPCWSTR file,
                                        const LPSECURITY_ATTRIBUTES securityAttributes,
                                        DWORD flags) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegSaveKeyExW", KeyArg(key), file, PointerArg(securityAttributes), flags))
      return RegistryFault(*fault);
    return Save(key, file, flags);
  });
}
