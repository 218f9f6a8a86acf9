// Creating a directory with every missing directory above it.
#include <KPFileop64.h>

#include "entry_guard.h"
#include "long_path.h"
#include "path_components.h"
#include "text_argument.h"

namespace {

constexpr WCHAR kBackslash = KPW('\\');

}  // namespace

extern "C" int KP_CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(path)) return Failed(kRefusedArgument);
    // The long form would make such names literally, out of reach of every ordinary
    // path; a caller's own long form is taken as written.
    if (!IsLongForm(path) && HasAlteredName(path)) return Failed(ERROR_INVALID_NAME);
    // A pattern names no directory to make, and the level test would answer for its
    // first match instead.
    if (HasWildcard(IsLongForm(path) ? path + kLongFormPrefix.size() : path)) return Failed(ERROR_INVALID_NAME);
    const int32_t n = lstrlenW(path);
    const int32_t root = LevelsStart(path, n);
    // Empty, or a root alone: no directory to make.
    if (root < 0 || root >= n) return Failed(ERROR_INVALID_NAME);

    int result = 0;  // nonzero once a creation of this call succeeded
    DWORD error = ERROR_SUCCESS;
    // One level: the path's text in front of position `end`.
    const auto handle_level = [&](int32_t end) {
      const CTextW level = CTextW(path).Prefix(end);
      if (KP_DirExistW(level.Text())) return true;
      CTextW long_level;
      ToLongPath(level.Text(), long_level);
      if (const BOOL made = CreateDirectoryW(long_level.Text(), security)) {
        result = static_cast<int>(made);
        return true;
      }
      error = FailureError();
      // Another caller made it after our test: there, as for mkdir -p. A file stays a failure.
      return error == ERROR_ALREADY_EXISTS && KP_DirExistW(level.Text());
    };
    for (int32_t i = root; i < n; ++i)
      if (path[i] == kBackslash && !handle_level(i)) return Failed(error);
    if (path[n - 1] != kBackslash && !handle_level(n)) return Failed(error);
    // Nothing had to be made: as the system answers for a directory that exists.
    return result ? Done(result) : Failed(ERROR_ALREADY_EXISTS);
  });
}
