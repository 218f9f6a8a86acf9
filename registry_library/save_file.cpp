#include "save_file.h"

#include "failure_error.h"
#include "name_beside.h"
#include "stale_temporaries.h"

namespace KPWinRegistry {
namespace {

using Text = std::basic_string<WCHAR>;

constexpr TextView kTag = KPW("kpreg");
// Names tried before the export gives up: a name is passed over only when something is
// there, and the names are unpredictable, so a second attempt already means a clash of
// 64 random bits.
constexpr int kTries = 16;

}  // namespace

LONG SaveFile::Beside(LPCWSTR file, std::optional<SaveFile>& found) {
  Text folder;
  if (const DWORD error = FolderBeside(file, folder)) return static_cast<LONG>(error);
  RemoveStaleTemporaries(folder, kTag);
  for (int i = 0; i < kTries; ++i) {
    Text name = NameBeside(folder, kTag);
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
