/* File handles: opening files and directories, reading and writing, asking and changing
   what a handle refers to, and its final path. */
#ifndef W32LAYER_FILE_IO_H
#define W32LAYER_FILE_IO_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Specific rights of a file or directory handle (the standard and generic rights are in
   types.h). */
#define FILE_READ_DATA 0x00000001
#define FILE_LIST_DIRECTORY 0x00000001
#define FILE_WRITE_DATA 0x00000002
#define FILE_ADD_FILE 0x00000002
#define FILE_APPEND_DATA 0x00000004
#define FILE_ADD_SUBDIRECTORY 0x00000004
#define FILE_READ_EA 0x00000008
#define FILE_WRITE_EA 0x00000010
#define FILE_EXECUTE 0x00000020
#define FILE_TRAVERSE 0x00000020
#define FILE_DELETE_CHILD 0x00000040
#define FILE_READ_ATTRIBUTES 0x00000080
#define FILE_WRITE_ATTRIBUTES 0x00000100
#define FILE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF)
#define FILE_GENERIC_READ \
  (STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE)
#define FILE_GENERIC_WRITE                                                                \
  (STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | \
   FILE_APPEND_DATA | SYNCHRONIZE)
#define FILE_GENERIC_EXECUTE \
  (STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE)

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000
#define FILE_FLAG_OPEN_NO_RECALL 0x00100000

#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

/* Opens a file or directory on the layer's drives and shares; the handle counts as a
   kernel handle (Resource::Handle) until CloseHandle.
   - Dispositions: all five. CREATE_ALWAYS and OPEN_ALWAYS of an existing file succeed with
     the last error 183; CREATE_NEW of an existing entry fails with 80; OPEN_EXISTING and
     TRUNCATE_EXISTING of a missing one with 2 (3 for a missing directory on the way). An
     existing read-only file opened for writing, or made anew over, fails with 5.
   - A directory opens only with FILE_FLAG_BACKUP_SEMANTICS (else 5), and only to be
     asked, changed or deleted, never to be read or written.
   - FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link in the last component as the link
     itself; without it the link is followed while it stays inside the volume (a dangling
     link: 2, one that leads out: 5).
   - Access: GENERIC_READ / FILE_READ_DATA to read, GENERIC_WRITE / FILE_WRITE_DATA /
     FILE_APPEND_DATA to write, DELETE for FileDispositionInfo, FILE_WRITE_ATTRIBUTES for
     FileBasicInfo. TRUNCATE_EXISTING without the right to write data: 87.
   - Share modes hold between all opens of a regular file, in this process and in others
     on the layer: a conflict fails with 32 (nothing is truncated). Opens with attribute
     rights only neither check nor count. DeleteFileW, MoveFileExW and CopyFileW meet
     them as Windows' opens for deletion, reading and writing do.
   - A reserved device name (NUL, CON, AUX, ...; see the layer's device_names.cpp) as the
     last name of an ordinary path names the device: NUL opens the null device.
   - The security attributes, the template and FILE_FLAG_* other than the two above are
     taken and not modelled; the attribute bits of a new file are stored as
     SetFileAttributesW stores them. */
HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);

/* Synchronous only: an OVERLAPPED record, or no count, gives 87. A handle without read
   (write) access fails with 5, a directory handle with 1. A link opened as itself reads
   as empty and refuses writes (5). */
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead,
                     LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite,
                      LPDWORD numberOfBytesWritten, LPOVERLAPPED overlapped);
/* The low 32 bits of the size, the high ones in *fileSizeHigh when given. On failure
   INVALID_FILE_SIZE with the error set; a size whose low half is that value sets the last
   error to 0. */
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh);

typedef enum _FILE_INFO_BY_HANDLE_CLASS {
  FileBasicInfo = 0,
  FileStandardInfo = 1,
  FileNameInfo = 2,
  FileRenameInfo = 3,
  FileDispositionInfo = 4,
  FileAllocationInfo = 5,
  FileEndOfFileInfo = 6,
  FileStreamInfo = 7,
  FileCompressionInfo = 8,
  FileAttributeTagInfo = 9,
  FileIdBothDirectoryInfo = 10,
  FileIdBothDirectoryRestartInfo = 11,
  FileIoPriorityHintInfo = 12,
  FileRemoteProtocolInfo = 13,
  FileFullDirectoryInfo = 14,
  FileFullDirectoryRestartInfo = 15,
  FileStorageInfo = 16,
  FileAlignmentInfo = 17,
  FileIdInfo = 18,
  FileIdExtdDirectoryInfo = 19,
  FileIdExtdDirectoryRestartInfo = 20,
  FileDispositionInfoEx = 21,
  FileRenameInfoEx = 22,
  MaximumFileInfoByHandleClass
} FILE_INFO_BY_HANDLE_CLASS,
    *PFILE_INFO_BY_HANDLE_CLASS;

/* Times in 100-nanosecond intervals since 1601; in a change, 0 keeps a time as it is and
   FileAttributes 0 keeps the attributes. */
typedef struct _FILE_BASIC_INFO {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  DWORD FileAttributes;
} FILE_BASIC_INFO, *PFILE_BASIC_INFO;

typedef struct _FILE_STANDARD_INFO {
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  DWORD NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
} FILE_STANDARD_INFO, *PFILE_STANDARD_INFO;

typedef struct _FILE_DISPOSITION_INFO {
  BOOLEAN DeleteFile;
} FILE_DISPOSITION_INFO, *PFILE_DISPOSITION_INFO;

/* FileNameLength counts bytes; the name has no terminator. */
typedef struct _FILE_NAME_INFO {
  DWORD FileNameLength;
  WCHAR FileName[1];
} FILE_NAME_INFO, *PFILE_NAME_INFO;

typedef struct _FILE_ATTRIBUTE_TAG_INFO {
  DWORD FileAttributes;
  DWORD ReparseTag;
} FILE_ATTRIBUTE_TAG_INFO, *PFILE_ATTRIBUTE_TAG_INFO;

/* FileBasicInfo, FileStandardInfo, FileNameInfo and FileAttributeTagInfo (ReparseTag is
   IO_REPARSE_TAG_SYMLINK for a link opened as itself, else 0). FileNameInfo gives the
   path below the volume where the object is now, "\dir\name" ("\" for the root), in the
   stored spelling, and "\server\share\dir\name" on a share; a name that does not fit
   gives 234 (ERROR_MORE_DATA) with FileNameLength set to the bytes needed and as much of
   the name as fits. A buffer smaller than the fixed part of the record gives 24
   (ERROR_BAD_LENGTH), any other class 87. */
BOOL WINAPI GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS fileInformationClass,
                                         LPVOID fileInformation, DWORD bufferSize);

/* FileBasicInfo: needs FILE_WRITE_ATTRIBUTES; the attributes are stored as
   SetFileAttributesW stores them, the access and write times are set where nonzero
   (creation and change times stay the host's). A link opened as itself holds no
   attributes or times: a change gives 50. A too small record: 24.
   FileDispositionInfo: needs DELETE (else 5). DeleteFile TRUE deletes the entry at once
   (Windows does at the last close, which callers that close right away cannot tell
   apart): the object the handle refers to, under the name it has now, and only if that
   name still holds it (a replacement under the name stays). A read-only file or directory fails with 5, a
   directory that is not empty with 145, a drive or share root with 5. A link opened as
   itself is removed as a link. FALSE, or TRUE once more, changes nothing. The handle
   stays open on the nameless object; its final path then fails with 2.
   Other classes: 87. */
BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS fileInformationClass,
                                       LPVOID fileInformation, DWORD bufferSize);

#define FILE_NAME_NORMALIZED 0x0
#define FILE_NAME_OPENED 0x8
#define VOLUME_NAME_DOS 0x0
#define VOLUME_NAME_GUID 0x1
#define VOLUME_NAME_NT 0x2
#define VOLUME_NAME_NONE 0x4

/* The path of what the handle refers to, as "\\?\X:\dir\name" or
   "\\?\UNC\server\share\dir\name", names in their stored spelling: the target's path for a handle opened through a link,
   the link's own for a link opened as itself; a root ends in its backslash, and a share
   is spelt as the path that opened it named it. VOLUME_NAME_NONE gives "\dir\name";
   GUID and NT names are not modelled (50); FILE_NAME_OPENED gives the same as
   FILE_NAME_NORMALIZED; other flags 87. Returns the length without the
   terminator; when the buffer is too small, the size needed including the terminator
   (nothing written); 0 on failure. An entry that moved out of reach of its volume fails
   with 2. */
DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR filePath, DWORD filePathCapacity, DWORD flags);

#ifdef __cplusplus
}
#endif

#endif
