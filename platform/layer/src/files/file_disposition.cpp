// Deletion through a handle: the mark of FileDispositionInfo and FileDispositionInfoEx,
// kept per object until its last handle closes, or the entry removed at once with POSIX
// semantics.
#include <unistd.h>

#include <cerrno>

#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace w32layer::files {
namespace {

static_assert(sizeof(FILE_DISPOSITION_INFO_EX) == 4);

constexpr DWORD kTakenFlags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                              FILE_DISPOSITION_FLAG_FORCE_IMAGE_SECTION_CHECK |
                              FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;

// The checks Windows makes when the mark is set: 0, 5 or 145.
DWORD CheckDeletable(const OpenFile& file, bool ignore_read_only) {
  if (file.volume_root) return ERROR_ACCESS_DENIED;
  if (file.link) return 0;  // the link goes, whatever it leads to
  struct stat info;
  if (fstat(file.fd.Get(), &info) != 0) return ErrorFromErrno(errno);
  if (!ignore_read_only && IsReadOnly(info)) return ERROR_ACCESS_DENIED;
  if (file.directory && !ListDirectory(file.fd.Get()).empty()) return ERROR_DIR_NOT_EMPTY;
  return 0;
}

DWORD Dispose(OpenFile& file, DWORD flags) {
  if (!(file.rights & DELETE)) return ERROR_ACCESS_DENIED;
  if (flags & ~kTakenFlags) return flags & FILE_DISPOSITION_FLAG_ON_CLOSE ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER;
  if (!(flags & FILE_DISPOSITION_FLAG_DELETE)) {
    SetDeletePending(file.opened, false);
    return 0;
  }
  if (DWORD error = CheckDeletable(file, flags & FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE)) return error;
  if (!(flags & FILE_DISPOSITION_FLAG_POSIX_SEMANTICS)) {
    SetDeletePending(file.opened, true);
    return 0;
  }
  if (DWORD error = DeleteEntry(file)) return error;
  SetUnlinked(file.opened);
  return 0;
}

}  // namespace

DWORD ChangeDisposition(OpenFile& file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID in, DWORD bytes) {
  if (kind == FileDispositionInfo) {
    if (!in || bytes < sizeof(FILE_DISPOSITION_INFO)) return ERROR_BAD_LENGTH;
    const bool remove = static_cast<const FILE_DISPOSITION_INFO*>(in)->DeleteFile;
    return Dispose(file, remove ? FILE_DISPOSITION_FLAG_DELETE : FILE_DISPOSITION_FLAG_DO_NOT_DELETE);
  }
  if (!in || bytes < sizeof(FILE_DISPOSITION_INFO_EX)) return ERROR_BAD_LENGTH;
  return Dispose(file, static_cast<const FILE_DISPOSITION_INFO_EX*>(in)->Flags);
}

}  // namespace w32layer::files
