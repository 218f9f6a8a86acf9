// Reading and writing through file handles, and their size.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_handles.h"

using namespace w32layer;
using namespace w32layer::detail;
using namespace w32layer::files;

namespace {

// The open file of a handle for data transfer with `right`; 0 or the error.
DWORD ForData(HANDLE handle, DWORD right, LPOVERLAPPED overlapped, LPDWORD done,
              std::shared_ptr<OpenFile>& file) {
  file = FindFileHandle(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  // The layer's handles are synchronous, and the count is where the result goes.
  if (overlapped || !done) return ERROR_INVALID_PARAMETER;
  // A directory is no stream of data.
  if (file->directory) return ERROR_INVALID_FUNCTION;
  if (!(file->rights & right)) return ERROR_ACCESS_DENIED;
  return 0;
}

DWORD Read(HANDLE handle, LPVOID buffer, DWORD bytes, LPDWORD done, LPOVERLAPPED overlapped) {
  std::shared_ptr<OpenFile> file;
  if (DWORD error = ForData(handle, FILE_READ_DATA, overlapped, done, file)) return error;
  *done = 0;
  // A link opened as itself has an empty data stream.
  if (!file->data) return 0;
  if (!buffer && bytes) return ERROR_NOACCESS;
  for (;;) {
    const ssize_t got = read(file->fd.Get(), buffer, bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrorFromErrno(errno);
    *done = static_cast<DWORD>(got);
    return 0;
  }
}

DWORD Write(HANDLE handle, LPCVOID buffer, DWORD bytes, LPDWORD done, LPOVERLAPPED overlapped) {
  std::shared_ptr<OpenFile> file;
  if (DWORD error = ForData(handle, FILE_WRITE_DATA | FILE_APPEND_DATA, overlapped, done, file)) return error;
  *done = 0;
  // A host link holds no data.
  if (!file->data) return ERROR_ACCESS_DENIED;
  if (!buffer && bytes) return ERROR_NOACCESS;
  // The right to append alone writes at the end.
  if (!(file->rights & FILE_WRITE_DATA) && lseek(file->fd.Get(), 0, SEEK_END) < 0) return ErrorFromErrno(errno);
  const char* from = static_cast<const char*>(buffer);
  while (*done < bytes) {
    const ssize_t put = write(file->fd.Get(), from + *done, bytes - *done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return ErrorFromErrno(errno);
    *done += static_cast<DWORD>(put);
  }
  return 0;
}

}  // namespace

extern "C" {

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead,
                     LPOVERLAPPED overlapped) {
  if (auto fault = Enter("ReadFile", HandleArg(file), buffer, numberOfBytesToRead,
                         static_cast<const void*>(overlapped)))
    return FailWith(*fault);
  if (DWORD error =
          Guarded([&] { return Read(file, buffer, numberOfBytesToRead, numberOfBytesRead, overlapped); }))
    return FailWith(error);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten,
                      LPOVERLAPPED overlapped) {
  if (auto fault = Enter("WriteFile", HandleArg(file), buffer, numberOfBytesToWrite,
                         static_cast<const void*>(overlapped))) {
    // A write that fails writes nothing.
    if (numberOfBytesWritten && !overlapped) *numberOfBytesWritten = 0;
    return FailWith(*fault);
  }
  if (DWORD error =
          Guarded([&] { return Write(file, buffer, numberOfBytesToWrite, numberOfBytesWritten, overlapped); }))
    return FailWith(error);
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  if (auto fault = Enter("GetFileSize", HandleArg(file), static_cast<const void*>(fileSizeHigh)))
    return FailWith(*fault), INVALID_FILE_SIZE;
  const std::shared_ptr<OpenFile> open = FindFileHandle(file);
  if (!open) return FailWith(ERROR_INVALID_HANDLE), INVALID_FILE_SIZE;
  struct stat info;
  if (fstat(open->fd.Get(), &info) != 0) return FailWith(ErrorFromErrno(errno)), INVALID_FILE_SIZE;
  // Directories and links have no data.
  const auto size = open->data ? static_cast<unsigned long long>(info.st_size) : 0ULL;
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low half that reads as the failure value is told apart by the last error.
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

}  // extern "C"
