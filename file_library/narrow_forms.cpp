// The narrow entry points that widen their texts byte for byte and call the wide forms.
#include <KPFileop64.h>

#include "text_argument.h"
#include "widen_argument.h"

extern "C" {

int KP_CopyFileA(LPCSTR existing_file, LPCSTR new_file, int fail_if_exists) {
  WidenedArgument from(existing_file);
  if (!from) return 0;
  // Refused before any system call, unlike the wide form given an empty path.
  if (!new_file || IsNumberArgument(new_file) || !*new_file) return 0;
  WidenedArgument to(new_file);
  if (!to) return 0;
  return KP_CopyFileW(from.get(), to.get(), fail_if_exists);
}

int KP_DeleteFileA(LPCSTR path) {
  WidenedArgument wide(path);
  return wide ? KP_DeleteFileW(wide.get()) : 0;
}

}  // extern "C"

extern "C" {

int KP_CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  WidenedArgument wide(path);
  return wide ? KP_CreateDirectoryW(wide.get(), security) : 0;
}

int KP_DirExistA(LPCSTR path) {
  WidenedArgument wide(path);
  return wide ? KP_DirExistW(wide.get()) : 0;
}

int KP_IsDirEmptyA(LPCSTR path) {
  WidenedArgument wide(path);
  return wide ? KP_IsDirEmptyW(wide.get()) : 0;
}

int KP_DeleteDirectoryA(LPCSTR path, int force, HWND owner, LPCSTR progress_title) {
  WidenedArgument wide(path);
  if (!wide) return 0;
  if (!progress_title) return KP_DeleteDirectoryW(wide.get(), force, owner, nullptr);
  // An empty title is refused here, although the wide form would take one.
  WidenedArgument title(progress_title);
  return title ? KP_DeleteDirectoryW(wide.get(), force, owner, title.get()) : 0;
}

}  // extern "C"
