// GetFinalPathNameByHandleW: the path of what a handle refers to, where it is now.
#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

constexpr DWORD kVolumeMask = VOLUME_NAME_GUID | VOLUME_NAME_NT | VOLUME_NAME_NONE;

// "\\?\C:" or "\\?\UNC\server\share" (the share as the caller named it), or nothing for
// VOLUME_NAME_NONE; then "\" and the names, in the host's spelling.
DWORD FinalPath(const OpenFile& file, DWORD flags, std::u16string& out) {
  if (flags & ~(kVolumeMask | FILE_NAME_OPENED)) return ERROR_INVALID_PARAMETER;
  const DWORD volume = flags & kVolumeMask;
  // The layer's volumes have no GUID or device names.
  if (volume == VOLUME_NAME_GUID || volume == VOLUME_NAME_NT) return ERROR_NOT_SUPPORTED;
  if (volume != VOLUME_NAME_DOS && volume != VOLUME_NAME_NONE) return ERROR_INVALID_PARAMETER;
  std::u16string below;
  if (DWORD error = PathOnVolume(file, below)) return error;
  out.clear();
  if (volume == VOLUME_NAME_DOS) {
    if (file.volume.on_share)
      out = u"\\\\?\\UNC\\" + file.volume.server + u"\\" + file.volume.share;
    else
      out = std::u16string(u"\\\\?\\") + file.volume.drive + u":";
  }
  out += below;
  return 0;
}

}  // namespace

namespace w32layer::files {

DWORD PathOnVolume(const OpenFile& file, std::u16string& path) {
  std::string relative;
  if (DWORD error = PlaceOf(file, relative)) return error;
  path.assign(1, u'\\');
  for (char16_t unit : Utf16(relative)) path += unit == u'/' ? u'\\' : unit;
  return 0;
}

}  // namespace w32layer::files

extern "C" DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR filePath, DWORD filePathCapacity,
                                                  DWORD flags) {
  if (auto fault = Enter("GetFinalPathNameByHandleW", HandleArg(file), static_cast<const void*>(filePath),
                         filePathCapacity, Hex{flags}))
    return FailWith(*fault), 0;
  const std::shared_ptr<OpenFile> open = FindFileHandle(file);
  if (!open) return FailWith(ERROR_INVALID_HANDLE), 0;
  std::u16string path;
  if (DWORD error = Guarded([&] { return FinalPath(*open, flags, path); })) return FailWith(error), 0;
  // Too small: the room needed, the terminator counted, and nothing written.
  if (!filePath || filePathCapacity <= path.size()) return static_cast<DWORD>(path.size() + 1);
  path.copy(filePath, path.size());
  filePath[path.size()] = 0;
  return static_cast<DWORD>(path.size());
}
