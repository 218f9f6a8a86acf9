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
  W32LAYER_EXTENSION union {
    W32LAYER_EXTENSION struct {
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
     existing read-only file opened for writing, or made anew over, fails with 5, and so
     does an entry whose deletion is pending (see SetFileInformationByHandle).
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

typedef struct _FILE_END_OF_FILE_INFO {
  LARGE_INTEGER EndOfFile;
} FILE_END_OF_FILE_INFO, *PFILE_END_OF_FILE_INFO;

/* FileNameLength counts bytes; the name has no terminator. */
typedef struct _FILE_NAME_INFO {
  DWORD FileNameLength;
  WCHAR FileName[1];
} FILE_NAME_INFO, *PFILE_NAME_INFO;

typedef struct _FILE_ATTRIBUTE_TAG_INFO {
  DWORD FileAttributes;
  DWORD ReparseTag;
} FILE_ATTRIBUTE_TAG_INFO, *PFILE_ATTRIBUTE_TAG_INFO;

typedef struct _FILE_ID_128 {
  BYTE Identifier[16];
} FILE_ID_128, *PFILE_ID_128;

typedef struct _FILE_ID_INFO {
  ULONGLONG VolumeSerialNumber;
  FILE_ID_128 FileId;
} FILE_ID_INFO, *PFILE_ID_INFO;

/* Records of a directory listing, each at an offset that is a multiple of 8 from the
   buffer's start: NextEntryOffset is the bytes to the next one, 0 in the last. FileName
   has FileNameLength bytes and no terminator; for a reparse point EaSize holds its tag. */
typedef struct _FILE_ID_BOTH_DIR_INFO {
  DWORD NextEntryOffset;
  DWORD FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  DWORD FileAttributes;
  DWORD FileNameLength;
  DWORD EaSize;
  CCHAR ShortNameLength;
  WCHAR ShortName[12];
  LARGE_INTEGER FileId;
  WCHAR FileName[1];
} FILE_ID_BOTH_DIR_INFO, *PFILE_ID_BOTH_DIR_INFO;

typedef struct _FILE_FULL_DIR_INFO {
  DWORD NextEntryOffset;
  DWORD FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  DWORD FileAttributes;
  DWORD FileNameLength;
  DWORD EaSize;
  WCHAR FileName[1];
} FILE_FULL_DIR_INFO, *PFILE_FULL_DIR_INFO;

/* FileBasicInfo, FileStandardInfo, FileNameInfo, FileAttributeTagInfo and FileIdInfo, and
   the listing classes. FileAttributeTagInfo's ReparseTag is IO_REPARSE_TAG_SYMLINK for a
   link opened as itself, else 0. FileStandardInfo's DeletePending is TRUE once a deletion
   of the object is pending or done (on any of its handles). FileNameInfo gives the
   path below the volume where the object is now, "\dir\name" ("\" for the root), in the
   stored spelling, and "\server\share\dir\name" on a share; a name that does not fit
   gives 234 (ERROR_MORE_DATA) with FileNameLength set to the bytes needed and as much of
   the name as fits. FileIdInfo: the volume's serial (GetFileInformationByHandle's in its
   low 32 bits) and the host inode in the first 8 bytes of the identifier.
   The listing classes (FileIdBothDirectoryInfo, FileFullDirectoryInfo and their Restart
   forms) list a directory handle's entries, as many records as fit per call, in the order
   NTFS lists them: "." and ".." first (not at a drive's root), then by upper-case name;
   the names as stored, the attributes as FindFirstFileW gives them, a file index of 0, no
   short names. The names are read when a listing begins; an entry gone meanwhile is left
   out. The Restart forms begin again. At the end: 18 (ERROR_NO_MORE_FILES); a buffer too
   small for the first record: 234 (ERROR_MORE_DATA), the record's fixed part and as much
   of the name as fits written, and the entry kept for the next call; a handle without
   FILE_LIST_DIRECTORY: 5; a handle of no directory (a link opened as itself too): 87.
   A buffer smaller than the fixed part of the record gives 24 (ERROR_BAD_LENGTH), any
   other class 87. */
BOOL WINAPI GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS fileInformationClass,
                                         LPVOID fileInformation, DWORD bufferSize);

typedef struct _FILE_DISPOSITION_INFO_EX {
  DWORD Flags;
} FILE_DISPOSITION_INFO_EX, *PFILE_DISPOSITION_INFO_EX;
#define FILE_DISPOSITION_FLAG_DO_NOT_DELETE 0x00000000
#define FILE_DISPOSITION_FLAG_DELETE 0x00000001
#define FILE_DISPOSITION_FLAG_POSIX_SEMANTICS 0x00000002
#define FILE_DISPOSITION_FLAG_FORCE_IMAGE_SECTION_CHECK 0x00000004
#define FILE_DISPOSITION_FLAG_ON_CLOSE 0x00000008
#define FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE 0x00000010

/* FileBasicInfo: needs FILE_WRITE_ATTRIBUTES; the attributes are stored as
   SetFileAttributesW stores them, the access and write times are set where nonzero
   (creation and change times stay the host's). A link opened as itself holds no
   attributes or times: a change gives 50. A too small record: 24.
   FileDispositionInfo and FileDispositionInfoEx: need DELETE (else 5). The mark is the
   object's, shared by all its handles in the process: FileStandardInfo shows it on each,
   and a new open of the entry fails with 5 (NtOpenFile: STATUS_DELETE_PENDING), also
   by path (GetFileAttributesW, DeleteFileW, ...); searches still list it. The entry goes
   when the object's last handle closes: the object the handles refer to, under the name it
   has then, and only if that name still holds it (a replacement under the name stays; so
   does a directory filled meanwhile, which Windows would not have let be filled).
   FileDispositionInfo's DeleteFile TRUE sets the mark, FALSE clears it. Ex's Flags:
   FILE_DISPOSITION_FLAG_DELETE sets it (without it, the mark is cleared);
   with FILE_DISPOSITION_FLAG_POSIX_SEMANTICS the entry goes at once, while the handles
   stay open on the nameless object (its final path then fails with 2); with
   FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE a read-only entry goes too.
   FORCE_IMAGE_SECTION_CHECK is taken, ON_CLOSE not modelled (50), other bits 87.
   A read-only file or directory fails with 5, a directory that is not empty with 145, a
   drive or share root with 5. A link opened as itself is removed as a link.
   FileEndOfFileInfo: the file's new size, cut or filled with zeros; needs the right to
   write data (5), a file of data (a directory or a link opened as itself: 87), a size of
   0 or more (87).
   Other classes: 87. */
BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS fileInformationClass,
                                       LPVOID fileInformation, DWORD bufferSize);

typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

/* The attributes, times, size and link count of what the handle refers to (a link opened
   as itself: its own times, no size), the volume's serial and the file index, the host
   inode. The serial is one per host file system or mount (a bind mount counts as one of
   its own), stable in the process, and another below a live SecondVolume
   (control_files.h). A null record: 87 (ERROR_INVALID_PARAMETER). */
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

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
