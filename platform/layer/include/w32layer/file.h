/* Files and directories: attributes, copying, deletion, directory creation and listing,
   and the current directory. */
#ifndef W32LAYER_FILE_H
#define W32LAYER_FILE_H

#include "types.h"
#include "file_io.h"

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
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

/* The reparse tag of a symbolic link, in dwReserved0 of a listed link. */
#define IO_REPARSE_TAG_SYMLINK 0xA000000CL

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
   A drive root reports FILE_ATTRIBUTE_DIRECTORY | HIDDEN | SYSTEM, as an NTFS root does.

   A host symbolic link is shown as Windows shows a symbolic link: GetFileAttributesW and
   the searches report the link itself (a link in the last component is not followed) with
   FILE_ATTRIBUTE_REPARSE_POINT, together with DIRECTORY for a link to a directory and
   ARCHIVE for a link to a file, a dangling link or one that leads out of the volume; a
   search gives dwReserved0 = IO_REPARSE_TAG_SYMLINK. DeleteFileW removes a file link and
   RemoveDirectoryW a directory link, the link itself and never its target; the other way
   round they fail as on Windows (DeleteFileW: 5, RemoveDirectoryW: 267). Links in the
   components before the last are followed while they stay inside the volume.

   A reserved device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, also with
   an extension or trailing spaces) as the last name of an ordinary drive path names the
   device, never an entry: GetFileAttributesW reports FILE_ATTRIBUTE_ARCHIVE, NUL opens the
   null device and takes copies, the other calls fail; the "\\?\" form names the entry.
   Open files keep out deletions, moves and copies their share modes do not allow (32). */

BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
BOOL WINAPI DeleteFileW(LPCWSTR fileName);
DWORD WINAPI GetFileAttributesW(LPCWSTR fileName);
/* The narrow text is read in the layer's ANSI code page, Windows-1252 (0x80 is U+20AC). */
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);
BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
/* The process's current directory is in use: removing it fails with 32. */
BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName);

/* A rename within one volume, atomic. Without MOVEFILE_REPLACE_EXISTING an existing
   target fails with 183; with it an existing file is replaced in one step, while a
   read-only file or a directory as the target fails with 5. A move to another volume
   fails with 17 (ERROR_NOT_SAME_DEVICE), with or without MOVEFILE_COPY_ALLOWED: the layer
   does not copy. A link is moved itself. A new name that differs only in case renames the
   entry; any other name that differs only in case from an entry there is that entry,
   also one that another move takes at the same moment (moves into one directory take
   turns from their look for the name to its taking, across processes; other calls that
   make names do not wait for them). MOVEFILE_WRITE_THROUGH is taken;
   MOVEFILE_DELAY_UNTIL_REBOOT, CREATE_HARDLINK and FAIL_IF_NOT_TRACKABLE are not
   modelled (50); unknown flags and a null new name: 87. */
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008
#define MOVEFILE_CREATE_HARDLINK 0x00000010
#define MOVEFILE_FAIL_IF_NOT_TRACKABLE 0x00000020
BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

/* The last name is a pattern in Windows' DOS form: '?' is DOS_QM ('>'), a final "*." is
   DOS_STAR ('<'), a '.' before '*' or '?' is DOS_DOT ('"'), and the three may be written
   directly; trailing periods and spaces go (a final "*." keeps its period). "." and ".."
   are listed together for patterns that match "." as a name without an extension. No 8.3
   short names are matched: the layer has none. A name without wildcards finds the entry
   of exactly that name when the directory holds one, and its case variants only when it
   does not, as every look-up of a name does. */
HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData);
BOOL WINAPI FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData);
BOOL WINAPI FindClose(HANDLE findFile);

/* FindFirstFileW with a choice of record: FindExInfoStandard fills it as FindFirstFileW
   does, FindExInfoBasic leaves cAlternateFileName empty (neither has short names here).
   FindExSearchNameMatch, and FindExSearchLimitToDirectories, which is advisory and lists
   files too, as on NTFS; no search filter. FIND_FIRST_EX_LARGE_FETCH is taken and changes
   nothing; FIND_FIRST_EX_CASE_SENSITIVE, any other flag, level or search gives 87. */
typedef enum _FINDEX_INFO_LEVELS {
  FindExInfoStandard,
  FindExInfoBasic,
  FindExInfoMaxInfoLevel
} FINDEX_INFO_LEVELS;
typedef enum _FINDEX_SEARCH_OPS {
  FindExSearchNameMatch,
  FindExSearchLimitToDirectories,
  FindExSearchLimitToDevices,
  FindExSearchMaxSearchOp
} FINDEX_SEARCH_OPS;
#define FIND_FIRST_EX_CASE_SENSITIVE 0x00000001
#define FIND_FIRST_EX_LARGE_FETCH 0x00000002
#define FIND_FIRST_EX_ON_DISK_ENTRIES_ONLY 0x00000004
HANDLE WINAPI FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevelId, LPVOID findFileData,
                               FINDEX_SEARCH_OPS searchOp, LPVOID searchFilter, DWORD additionalFlags);

DWORD WINAPI GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);

/* The absolute form of a path by the ordinary rules: a relative form completed from the
   current directory, '/' read as '\', "." and ".." applied, the last name's trailing
   periods and spaces dropped; a "\\?\" or "\\.\" path as it is. No limit of MAX_PATH
   applies. The units written without the terminator, or, when the buffer is too small,
   the units needed with it (nothing written). *filePart, when asked, points at the last
   name in the buffer, NULL for a path that ends in a separator. 0 on failure: an empty
   path, or a name the file calls refuse (123). */
DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);
BOOL WINAPI SetCurrentDirectoryW(LPCWSTR pathName);

#ifdef __cplusplus
}
#endif

#endif
