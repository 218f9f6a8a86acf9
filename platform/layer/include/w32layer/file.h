/* Files and directories: attributes, copying, deletion, directory creation and listing,
   and the current directory. */
#ifndef W32LAYER_FILE_H
#define W32LAYER_FILE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

/* Paths are Win32 paths on the layer's drives (see control_files.h). Ordinary paths are
   limited to MAX_PATH - 1 characters once made absolute (CreateDirectoryW: 247), as on
   Windows without the long-path opt-in; "\\?\" paths are taken verbatim and may be longer.
   A drive root reports FILE_ATTRIBUTE_DIRECTORY | HIDDEN | SYSTEM, as an NTFS root does. */

BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
BOOL WINAPI DeleteFileW(LPCWSTR fileName);
DWORD WINAPI GetFileAttributesW(LPCWSTR fileName);
/* The narrow text is read in the layer's ANSI code page, Windows-1252 (0x80 is U+20AC). */
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);
BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName);

HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData);
BOOL WINAPI FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData);
BOOL WINAPI FindClose(HANDLE findFile);

/* Renames a file or directory on its volume in one step. Flags: MOVEFILE_REPLACE_EXISTING
   replaces an existing file (never a directory); without it an existing name fails with
   ERROR_ALREADY_EXISTS, also when it appears meanwhile. MOVEFILE_WRITE_THROUGH is
   accepted; a move to another volume fails with ERROR_NOT_SAME_DEVICE (copies are not
   modelled, MOVEFILE_COPY_ALLOWED changes nothing); other flags ERROR_INVALID_PARAMETER. */
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008
BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

DWORD WINAPI GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
BOOL WINAPI SetCurrentDirectoryW(LPCWSTR pathName);

#ifdef __cplusplus
}
#endif

#endif
