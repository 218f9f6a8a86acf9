// The narrow entry points that widen their texts byte for byte and call the wide forms.
// A text that cannot be widened (null, empty, below 0x10000) is refused; after a wide
// form's 0 the last error is the reason it left.
#include <KPFileop64.h>

#include "entry_guard.h"
#include "text_argument.h"
#include "widen_argument.h"

namespace {

// The work with the widened path, or the refusal of a path that is no text.
template <class Work>
int WithWidePath(LPCSTR path, Work&& work) {
  return GuardedEntry([&] {
    WidenedArgument wide(path);
    return wide ? work(wide.get()) : Failed(kRefusedArgument);
  });
}

// A further text widened, or refused.
template <class Work>
Outcome WithWideText(LPCSTR text, Work&& work) {
  WidenedArgument wide(text);
  return wide ? work(wide.get()) : Failed(kRefusedArgument);
}

}  // namespace

extern "C" {

int KP_CopyFileA(LPCSTR existing_file, LPCSTR new_file, int fail_if_exists) {
  return WithWidePath(existing_file, [&](LPCWSTR from) {
    // Refused before any system call, unlike the wide form given an empty path.
    return WithWideText(new_file, [&](LPCWSTR to) { return HandedOn(KP_CopyFileW(from, to, fail_if_exists)); });
  });
}

int KP_DeleteFileA(LPCSTR path) {
  return WithWidePath(path, [](LPCWSTR wide) { return HandedOn(KP_DeleteFileW(wide)); });
}

int KP_CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  return WithWidePath(path, [&](LPCWSTR wide) { return HandedOn(KP_CreateDirectoryW(wide, security)); });
}

int KP_DirExistA(LPCSTR path) {
  return WithWidePath(path, [](LPCWSTR wide) { return HandedOn(KP_DirExistW(wide)); });
}

int KP_IsDirEmptyA(LPCSTR path) {
  return WithWidePath(path, [](LPCWSTR wide) { return HandedOn(KP_IsDirEmptyW(wide)); });
}

int KP_DeleteDirectoryA(LPCSTR path, int force, HWND owner, LPCSTR progress_title) {
  return WithWidePath(path, [&](LPCWSTR wide) {
    if (!progress_title) return HandedOn(KP_DeleteDirectoryW(wide, force, owner, nullptr));
    // An empty title is refused here, although the wide form would take one.
    return WithWideText(progress_title,
                        [&](LPCWSTR title) { return HandedOn(KP_DeleteDirectoryW(wide, force, owner, title)); });
  });
}

}  // extern "C"
