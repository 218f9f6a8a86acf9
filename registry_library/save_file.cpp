#include "save_file.h"

#include <atomic>

#include "failure_error.h"

namespace KPWinRegistry {
namespace {

using Text = std::basic_string<WCHAR>;

// Names tried before the export gives up: only a leftover of an earlier process that
// had the same process and thread numbers holds one.
constexpr int kTries = 16;

// The folder part of a path, with its separator: up to the last backslash, or slash
// where the path is not taken verbatim ("\\?\"), or the drive ("C:"); empty for a bare
// name, which stands in the current folder.
Text FolderOf(const Text& file) {
  const bool verbatim = file.rfind(KPW("\\\\?\\"), 0) == 0;
  const std::size_t cut = file.find_last_of(verbatim ? KPW("\\") : KPW("\\/"));
  if (cut != Text::npos) return file.substr(0, cut + 1);
  if (file.size() >= 2 && file[1] == ':') return file.substr(0, 2);
  return {};
}

void Append(Text& text, unsigned long long number) {
  Text digits;
  do {
    digits.insert(digits.begin(), static_cast<WCHAR>('0' + number % 10));
    number /= 10;
  } while (number);
  text += digits;
}

}  // namespace

LONG SaveFile::Beside(LPCWSTR file, std::optional<SaveFile>& found) {
  static std::atomic<unsigned> counter{0};
  const Text folder = FolderOf(file);
  for (int i = 0; i < kTries; ++i) {
    Text name = folder + KPW("~kpreg-");
    Append(name, GetCurrentProcessId());
    name += '-';
    Append(name, GetCurrentThreadId());
    name += '-';
    Append(name, counter++);
    name += KPW(".tmp");
    // A name that holds something is never used: the save would replace it on some
    // systems. Nor is one that cannot be looked at.
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return static_cast<LONG>(AsFailure(error));
    found.emplace(SaveFile(std::move(name)));
    return ERROR_SUCCESS;
  }
  return ERROR_ALREADY_EXISTS;
}

SaveFile::~SaveFile() {
  if (owned_) DeleteFileW(name_.c_str());
}

LONG SaveFile::MoveTo(LPCWSTR file) {
  if (!MoveFileExW(name_.c_str(), file, 0)) return static_cast<LONG>(FailureError());
  owned_ = false;
  return ERROR_SUCCESS;
}

}  // namespace KPWinRegistry
