// The process's current directory, which completes relative paths.
#include <mutex>
#include <stdexcept>

#include "file_system.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

struct Current {
  std::mutex mutex;
  std::u16string text = u"C:\\";
};
Current& State() {
  static Current& state = *new Current();  // never destroyed: see internal.h
  return state;
}

// 0, or the error for a path that cannot become the current directory.
DWORD ChangeTo(LPCWSTR path) {
  WinPath parsed;
  if (DWORD error = ParsePath(path, PathUse::Object, parsed)) return error;
  Target target;
  if (DWORD error = Locate(parsed, target)) return error;
  if (!target.exists) return ERROR_FILE_NOT_FOUND;
  if (target.link_error) return target.link_error;
  if (!target.IsDirectory()) return ERROR_DIRECTORY;
  parsed.trailing_separator = false;
  std::u16string text = parsed.Text();
  // Windows keeps the directory with a trailing backslash, within MAX_PATH.
  if (text.size() + (text.back() == u'\\' ? 0 : 1) >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  SetCurrentDirectoryText(std::move(text));
  return 0;
}

}  // namespace

namespace w32layer::files {

std::u16string CurrentDirectoryText() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.text;
}

void SetCurrentDirectoryText(std::u16string text) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.text = std::move(text);
}

}  // namespace w32layer::files

namespace w32layer {

CurrentDirectory::CurrentDirectory(const std::u16string& path) : previous_(CurrentDirectoryText()) {
  if (DWORD error = ChangeTo(path.c_str()))
    throw std::runtime_error("cannot make " + Utf8(path) + " the current directory: error " +
                             std::to_string(error));
}

CurrentDirectory::~CurrentDirectory() { SetCurrentDirectoryText(previous_); }

}  // namespace w32layer

extern "C" {

DWORD WINAPI GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  if (auto fault = Enter("GetCurrentDirectoryW", bufferLength, static_cast<const void*>(buffer)))
    return FailWith(*fault), 0;
  DWORD result = 0;
  if (DWORD error = Guarded([&] {
        const std::u16string text = CurrentDirectoryText();
        const DWORD length = static_cast<DWORD>(text.size());
        if (!buffer || bufferLength <= length) {
          result = length + 1;  // the room needed, terminator included
        } else {
          text.copy(buffer, text.size());
          buffer[length] = 0;
          result = length;
        }
        return DWORD{0};
      }))
    return FailWith(error), 0;
  return result;
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR pathName) {
  if (auto fault = Enter("SetCurrentDirectoryW", pathName)) return FailWith(*fault);
  if (DWORD error = Guarded([&] { return ChangeTo(pathName); })) return FailWith(error);
  return TRUE;
}

}  // extern "C"
