// Creating a directory with every missing directory above it.
#include <KPFileop64.h>

#include "entry_guard.h"
#include "long_path.h"
#include "path_components.h"
#include "text_argument.h"

namespace {

constexpr WCHAR kBackslash = KPW('\\');

// Index just behind the next backslash at or after `from`, or -1.
int32_t BehindBackslash(LPCWSTR path, int32_t length, int32_t from) {
  for (int32_t i = from; i < length; ++i)
    if (path[i] == kBackslash) return i + 1;
  return -1;
}

// Length of the root prefix, which is never tested or created; -1 when the path is all
// root and nothing is to be done.
int32_t RootPrefixLength(LPCWSTR path, int32_t n) {
  if (n >= 7 && IsLongForm(path)) {
    // Long form: "\\?\X:\" or "\\?\UNC\server\", so the levels are those of the drive or share.
    if (path[5] == KPW(':') && path[6] == kBackslash) return 7;
    const WCHAR unc[] = KPW("UNC\\");
    if (std::char_traits<WCHAR>::compare(path + 4, unc, 4) == 0)
      return BehindBackslash(path, n, 8);
  }
  if (n <= 2) return n == 0 ? -1 : 1;
  if (path[0] == kBackslash && path[1] == kBackslash) return BehindBackslash(path, n, 2);
  return 3;
}

}  // namespace

extern "C" int KP_CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(path)) return Failed(kRefusedArgument);
    // The long form would make such names literally, out of reach of every ordinary
    // path; a caller's own long form is taken as written.
    if (!IsLongForm(path) && HasAlteredName(path)) return Failed(ERROR_INVALID_NAME);
    // A pattern names no directory to make, and the level test would answer for its
    // first match instead.
    if (HasWildcard(IsLongForm(path) ? path + 4 : path)) return Failed(ERROR_INVALID_NAME);
    const int32_t n = lstrlenW(path);
    const int32_t root = RootPrefixLength(path, n);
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
