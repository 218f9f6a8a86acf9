// Copying, deleting and testing files.
#include <KPFileop64.h>

#include "entry_guard.h"
#include "file_replacement.h"
#include "long_path.h"
#include "named_entry.h"
#include "text_argument.h"

namespace {

// A missing file, a missing directory on its way, or a name that the system calls
// invalid: no file is there. Any other failure (access denied, sharing) means one is.
bool IsMissing(DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// Without the long-path opt-in the system refuses an ordinary path of MAX_PATH characters
// or more as if a directory were missing (3), or as too long (206).
bool RefusedForLength(DWORD error, bool long_form, std::size_t length) {
  return (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE) && !long_form && length >= MAX_PATH;
}

// The attributes of a wide path in the form that has no such limit.
DWORD LongFormAttributes(LPCWSTR path) {
  CTextW long_form;
  ToLongPath(path, long_form);
  return GetFileAttributesW(long_form.Text());
}

// A narrow path as the system reads it: in the ANSI code page.
bool WidenInAnsiCodePage(LPCSTR path, CTextW& out) {
  const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (units <= 0) return false;
  out.assign(static_cast<std::size_t>(units), 0);
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, out.data(), units) != units) return false;
  out.pop_back();  // the terminator, which the string keeps itself
  return true;
}

}  // namespace

extern "C" {

int KP_CopyFileW(LPCWSTR existing_file, LPCWSTR new_file, int fail_if_exists) {
  return GuardedEntry([&] {
    CTextW from, to;
    if (!ToLongPath(existing_file, from) || !ToLongPath(new_file, to)) return Failed(kRefusedArgument);
    // Copied beside and renamed into place: a copy that fails part-way (a full disk) must
    // not have overwritten the old file first.
    if (!fail_if_exists) return HandedOn(CopyThenReplace(from.Text(), to.Text()));
    return HandedOn(CopyFileW(from.Text(), to.Text(), fail_if_exists));
  });
}

int KP_DeleteFileW(LPCWSTR path) {
  return GuardedEntry([&] {
    CTextW file;
    if (!ToLongPath(path, file)) return Failed(kRefusedArgument);
    // The file is opened as itself relative to its parent, and removed through that
    // handle: a link goes as a link, and where the system would follow it (its handle
    // reports the target's name) nothing is deleted. A read-only file stays, as the
    // system's own deletion keeps it; a file that others hold open goes as it does there.
    const WideText long_path(file.Text());
    NamedEntry named;
    DWORD error = OpenByReportedPath(long_path, Access::Remove, named.handle);
    if (error == kStoppedAtLink) error = OpenNamedEntry(long_path, Access::Remove, Kind::NonDirectory, named);
    if (error) return Failed(error);
    // A directory does not open as a file: 5, as the system refuses one.
    if (const DWORD refused = RemoveThrough(named.handle.get(), 0, false)) return Failed(refused);
    return Done(1);
  });
}

// The caller's path goes to the system as it is: no long form, no conversion.
int KP_FileExistW(LPCWSTR path) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(path)) return Failed(kRefusedArgument);
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES &&
        RefusedForLength(GetLastError(), IsLongForm(path), std::char_traits<WCHAR>::length(path)))
      attributes = LongFormAttributes(path);  // asked again in the form that has no such limit
    return IsMissing(attributes) ? SystemFailed() : Done(1);
  });
}

int KP_FileExistA(LPCSTR path) {
  return GuardedEntry([&] {
    if (!path || IsNumberArgument(path)) return Failed(kRefusedArgument);
    DWORD attributes = GetFileAttributesA(path);
    // The narrow form has the limit even in the long form: the wide one asks again.
    if (attributes == INVALID_FILE_ATTRIBUTES &&
        RefusedForLength(GetLastError(), false, std::char_traits<char>::length(path))) {
      CTextW wide;
      if (!WidenInAnsiCodePage(path, wide)) return SystemFailed();
      attributes = LongFormAttributes(wide.Text());
    }
    return IsMissing(attributes) ? SystemFailed() : Done(1);
  });
}

}  // extern "C"
