// NtQueryObject: the NT name of what a handle refers to.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>

#include <w32layer/nt_file.h>

#include "file_handles.h"
#include "nt_status.h"
#include "registry_internal.h"
#include "token_internal.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// Answers a name query in two steps: the kind of the handle decides how its name is built, then
// the name is written behind a 16-byte record in the caller's buffer. A file's name joins a device
// prefix to its path on the volume, a registry key's comes from its node, and other valid handles
// get an empty one. Volume numbers are process-wide state under their own mutex; key look-ups take
// the registry's.
static_assert(sizeof(UNICODE_STRING) == 16 && sizeof(OBJECT_NAME_INFORMATION) == 16);

// The number of the volume behind a drive's host directory: each directory its own, in
// the order they are first named, for the whole process.
unsigned VolumeNumber(int root) {
  struct stat info {};
  fstat(root, &info);
  static std::mutex& mutex = *new std::mutex();  // never destroyed: see internal.h
  static auto& numbers = *new std::map<std::pair<dev_t, ino_t>, unsigned>();
  std::lock_guard lock(mutex);
  // The size is read before the insertion, and a directory already present keeps its number: the
  // first gets 1, a second 2, and the first asked again still 1. Entries are never erased, so no
  // number is given twice.
  const auto [it, added] = numbers.try_emplace({info.st_dev, info.st_ino}, static_cast<unsigned>(numbers.size() + 1));
  return it->second;
}

// The name of a registry key as the kernel names it, below \REGISTRY.
NTSTATUS KeyName(HANDLE handle, std::u16string& name) {
  // Held until the name has been read from the node, not just while the handle is resolved.
  std::lock_guard lock(RegistryMutex());
  OpenKey open;
  const LONG resolved = ResolveKey(static_cast<HKEY>(handle), open);
  if (resolved == ERROR_KEY_DELETED) return STATUS_KEY_DELETED;
  if (resolved != ERROR_SUCCESS) return STATUS_INVALID_HANDLE;
  name = SystemName(*open.node);
  return STATUS_SUCCESS;
}

NTSTATUS NameOf(HANDLE handle, std::u16string& name) {
  switch (KindOfHandle(handle)) {
    case KernelHandle::None:
      return STATUS_INVALID_HANDLE;
    case KernelHandle::File: {
      const std::shared_ptr<OpenFile> file = FindFileHandle(handle);
      if (!file) return STATUS_INVALID_HANDLE;
      // Whatever error NtNameOf returns, the caller sees STATUS_FILE_DELETED.
      return NtNameOf(*file, name) ? STATUS_FILE_DELETED : STATUS_SUCCESS;
    }
    case KernelHandle::Key:
      return KeyName(handle, name);
    default:
      return STATUS_SUCCESS;  // processes and tokens have no names
  }
}

// OBJECT_NAME_INFORMATION with the name right behind it, terminated.
NTSTATUS WriteName(const std::u16string& name, PVOID information, ULONG length, PULONG returned) {
  const std::size_t name_bytes = name.size() * sizeof(WCHAR);
  // Both lengths are USHORT byte counts: 32766 units take 65534 bytes with the terminator and fit,
  // 32767 would take 65536.
  if (name_bytes + sizeof(WCHAR) > 0xFFFF) return STATUS_NAME_TOO_LONG;
  const std::size_t tail = name.empty() ? 0 : name_bytes + sizeof(WCHAR);
  const auto needed = static_cast<ULONG>(sizeof(OBJECT_NAME_INFORMATION) + tail);
  // Set before the length is checked, so a call with a short or null buffer still learns the size:
  // 24 for three units, 16 for an empty name, which gets no terminator.
  if (returned) *returned = needed;
  if (length < needed) return STATUS_INFO_LENGTH_MISMATCH;
  if (!information) return STATUS_ACCESS_VIOLATION;
  auto* record = static_cast<OBJECT_NAME_INFORMATION*>(information);
  auto* units = reinterpret_cast<WCHAR*>(record + 1);
  record->Name.Length = static_cast<USHORT>(name_bytes);
  record->Name.MaximumLength = static_cast<USHORT>(tail);
  record->Name.Buffer = name.empty() ? nullptr : units;
  if (!name.empty()) {
    std::memcpy(units, name.data(), name_bytes);
    units[name.size()] = 0;
  }
  return STATUS_SUCCESS;
}

}  // namespace

namespace w32layer::files {

DWORD NtNameOf(const OpenFile& file, std::u16string& name) {
  std::u16string below;
  if (DWORD error = PathOnVolume(file, below)) return error;
  if (file.volume.on_share)
    name = u"\\Device\\Mup\\" + file.volume.server + u"\\" + file.volume.share;
  else
    name = u"\\Device\\HarddiskVolume" + Utf16(std::to_string(VolumeNumber(file.root.Get())));
  name += below;
  return 0;
}

}  // namespace w32layer::files

extern "C" NTSTATUS NTAPI NtQueryObject(HANDLE handle, ULONG informationClass, PVOID information, ULONG length,
                                        PULONG returned) {
  if (auto fault = Enter("NtQueryObject", HandleArg(handle), informationClass, PointerShown(information), length,
                         PointerShown(returned)))
    return StatusFault(*fault);
  return GuardedStatus([&]() -> NTSTATUS {
    std::u16string name;
    // Comes before the class check, so a bad handle is reported as such even for an unsupported
    // class.
    if (NTSTATUS status = NameOf(handle, name)) return status;
    if (informationClass != ObjectNameInformation) return STATUS_NOT_IMPLEMENTED;
    return WriteName(name, information, length, returned);
  });
}
