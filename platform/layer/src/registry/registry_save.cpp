// Saving a key with its values and whole sub-tree to a new hive file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "file_system.h"
#include "regf_writer.h"
#include "registry_internal.h"
#include "token_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// The key as the hive holds it. Volatile keys live only in memory and are left out,
// with everything below them.
regf::Key Snapshot(const KeyNode& key) {
  regf::Key out{key.name, {}, {}};
  for (const auto& value : key.values) out.values.push_back({value.name, value.type, value.data});
  for (const auto& sub : key.subkeys)
    if (!sub->is_volatile) out.subkeys.push_back(Snapshot(*sub));
  return out;
}

DWORD WriteAll(int fd, const std::vector<BYTE>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return files::ErrorFromErrno(errno);
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Creates the file, which must not exist yet, and writes the hive into it. A file that
// cannot be completed does not stay behind.
DWORD CreateHiveFile(const files::Target& target, const std::vector<BYTE>& hive) {
  const files::Fd out(
      files::OpenBelow(target.root.Get(), target.Relative(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666));
  if (!out) return -out.Get() == EEXIST ? ERROR_ALREADY_EXISTS : files::ErrorFromErrno(-out.Get());
  const DWORD error = WriteAll(out.Get(), hive);
  if (error) {
    const files::Fd parent(files::OpenBelow(target.root.Get(), target.parent, O_RDONLY | O_DIRECTORY));
    if (parent) unlinkat(parent.Get(), target.name.c_str(), 0);
  }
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

extern "C" LSTATUS WINAPI RegSaveKeyExW(HKEY key, LPCWSTR file,
                                        const LPSECURITY_ATTRIBUTES securityAttributes,
                                        DWORD flags) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegSaveKeyExW", KeyArg(key), file, PointerArg(securityAttributes), flags))
      return RegistryFault(*fault);
    return Save(key, file, flags);
  });
}
