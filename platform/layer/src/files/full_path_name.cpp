// GetFullPathNameW: a path made absolute and normalised as the ordinary rules read it.
#include <algorithm>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

DWORD FullPath(LPCWSTR fileName, std::u16string& out) {
  if (!fileName || !*fileName) return ERROR_INVALID_NAME;
  const std::u16string_view text(fileName);
  // The long form and the device form are taken as written.
  if (text.starts_with(u"\\\\?\\") || text.starts_with(u"\\\\.\\")) {
    out = text;
    return 0;
  }
  WinPath path;
  // The shell's use: the names are checked, their length is not.
  if (DWORD error = ParsePath(fileName, PathUse::ShellItem, path)) return error;
  out = path.Text();
  return 0;
}

}  // namespace

extern "C" DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (auto fault = Enter("GetFullPathNameW", fileName, bufferLength)) return FailWith(*fault), 0;
  std::u16string full;
  if (DWORD error = Guarded([&] { return FullPath(fileName, full); })) return FailWith(error), 0;
  if (!buffer || bufferLength <= full.size()) return static_cast<DWORD>(full.size() + 1);
  std::copy(full.begin(), full.end(), buffer);
  buffer[full.size()] = 0;
  if (filePart) {
    const std::size_t cut = full.find_last_of(u'\\');
    *filePart = cut == std::u16string::npos || cut + 1 == full.size() ? nullptr : buffer + cut + 1;
  }
  return static_cast<DWORD>(full.size());
}
