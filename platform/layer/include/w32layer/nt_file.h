/* The ntdll file calls the layer serves: opening relative to a directory handle, the
   name of an open object, closing a handle, and the Win32 error of a status. Programs
   find them with GetProcAddress(GetModuleHandleW(u"ntdll.dll"), "NtOpenFile") and
   declare the NT types themselves, as callers of ntdll do; so win32.h does not include
   this header. Tests of the layer include it directly. */
#ifndef W32LAYER_NT_FILE_H
#define W32LAYER_NT_FILE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LONG NTSTATUS;
#define NTAPI

#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#define STATUS_BUFFER_OVERFLOW ((NTSTATUS)0x80000005L)
#define STATUS_NO_MORE_FILES ((NTSTATUS)0x80000006L)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001L)
#define STATUS_NOT_IMPLEMENTED ((NTSTATUS)0xC0000002L)
#define STATUS_INVALID_INFO_CLASS ((NTSTATUS)0xC0000003L)
#define STATUS_INFO_LENGTH_MISMATCH ((NTSTATUS)0xC0000004L)
#define STATUS_ACCESS_VIOLATION ((NTSTATUS)0xC0000005L)
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008L)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
#define STATUS_NO_SUCH_FILE ((NTSTATUS)0xC000000FL)
#define STATUS_NO_MEMORY ((NTSTATUS)0xC0000017L)
#define STATUS_ACCESS_DENIED ((NTSTATUS)0xC0000022L)
#define STATUS_BUFFER_TOO_SMALL ((NTSTATUS)0xC0000023L)
#define STATUS_OBJECT_NAME_INVALID ((NTSTATUS)0xC0000033L)
#define STATUS_OBJECT_NAME_NOT_FOUND ((NTSTATUS)0xC0000034L)
#define STATUS_OBJECT_NAME_COLLISION ((NTSTATUS)0xC0000035L)
#define STATUS_OBJECT_PATH_NOT_FOUND ((NTSTATUS)0xC000003AL)
#define STATUS_OBJECT_PATH_SYNTAX_BAD ((NTSTATUS)0xC000003BL)
#define STATUS_SHARING_VIOLATION ((NTSTATUS)0xC0000043L)
#define STATUS_DELETE_PENDING ((NTSTATUS)0xC0000056L)
#define STATUS_PRIVILEGE_NOT_HELD ((NTSTATUS)0xC0000061L)
#define STATUS_DISK_FULL ((NTSTATUS)0xC000007FL)
#define STATUS_MEDIA_WRITE_PROTECTED ((NTSTATUS)0xC00000A2L)
#define STATUS_FILE_IS_A_DIRECTORY ((NTSTATUS)0xC00000BAL)
#define STATUS_NOT_SUPPORTED ((NTSTATUS)0xC00000BBL)
#define STATUS_BAD_NETWORK_PATH ((NTSTATUS)0xC00000BEL)
#define STATUS_BAD_NETWORK_NAME ((NTSTATUS)0xC00000CCL)
#define STATUS_NOT_SAME_DEVICE ((NTSTATUS)0xC00000D4L)
#define STATUS_DIRECTORY_NOT_EMPTY ((NTSTATUS)0xC0000101L)
#define STATUS_NOT_A_DIRECTORY ((NTSTATUS)0xC0000103L)
#define STATUS_NAME_TOO_LONG ((NTSTATUS)0xC0000106L)
#define STATUS_TOO_MANY_OPENED_FILES ((NTSTATUS)0xC000011FL)
#define STATUS_CANCELLED ((NTSTATUS)0xC0000120L)
#define STATUS_CANNOT_DELETE ((NTSTATUS)0xC0000121L)
#define STATUS_FILE_DELETED ((NTSTATUS)0xC0000123L)
#define STATUS_KEY_DELETED ((NTSTATUS)0xC000017CL)
#define STATUS_REPARSE_POINT_ENCOUNTERED ((NTSTATUS)0xC000050BL)

/* A counted text: Length and MaximumLength in bytes, no terminator needed. */
typedef struct _UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;

typedef struct _OBJECT_ATTRIBUTES {
  ULONG Length; /* sizeof(OBJECT_ATTRIBUTES) */
  HANDLE RootDirectory;
  PUNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

typedef struct _IO_STATUS_BLOCK {
  W32LAYER_EXTENSION union {
    NTSTATUS Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

/* Object attributes. */
#define OBJ_INHERIT 0x00000002L
#define OBJ_PERMANENT 0x00000010L
#define OBJ_EXCLUSIVE 0x00000020L
#define OBJ_CASE_INSENSITIVE 0x00000040L
#define OBJ_OPENIF 0x00000080L
#define OBJ_OPENLINK 0x00000100L
#define OBJ_KERNEL_HANDLE 0x00000200L
#define OBJ_FORCE_ACCESS_CHECK 0x00000400L
#define OBJ_IGNORE_IMPERSONATED_DEVICEMAP 0x00000800L
#define OBJ_DONT_REPARSE 0x00001000L

/* Open options. */
#define FILE_DIRECTORY_FILE 0x00000001
#define FILE_WRITE_THROUGH 0x00000002
#define FILE_SEQUENTIAL_ONLY 0x00000004
#define FILE_NO_INTERMEDIATE_BUFFERING 0x00000008
#define FILE_SYNCHRONOUS_IO_ALERT 0x00000010
#define FILE_SYNCHRONOUS_IO_NONALERT 0x00000020
#define FILE_NON_DIRECTORY_FILE 0x00000040
#define FILE_CREATE_TREE_CONNECTION 0x00000080
#define FILE_COMPLETE_IF_OPLOCKED 0x00000100
#define FILE_NO_EA_KNOWLEDGE 0x00000200
#define FILE_OPEN_REMOTE_INSTANCE 0x00000400
#define FILE_RANDOM_ACCESS 0x00000800
#define FILE_DELETE_ON_CLOSE 0x00001000
#define FILE_OPEN_BY_FILE_ID 0x00002000
#define FILE_OPEN_FOR_BACKUP_INTENT 0x00004000
#define FILE_NO_COMPRESSION 0x00008000
#define FILE_OPEN_REQUIRING_OPLOCK 0x00010000
#define FILE_RESERVE_OPFILTER 0x00100000
#define FILE_OPEN_REPARSE_POINT 0x00200000
#define FILE_OPEN_NO_RECALL 0x00400000
#define FILE_OPEN_FOR_FREE_SPACE_QUERY 0x00800000

/* IO_STATUS_BLOCK.Information of a successful open. */
#define FILE_OPENED 0x00000001

/* Opens what ObjectName names relative to RootDirectory, a file handle of the layer
   (CreateFileW's or NtOpenFile's); names are the stored names below it, components
   joined by '\'. An empty name (Length 0) opens the RootDirectory's object itself once
   more, with the new access and sharing (also a file, or a link opened as itself).
   - Names match exactly; with OBJ_CASE_INSENSITIVE an exact match first, else the first
     case variant in byte order of the host names. "." and "..", empty components, a
     leading or trailing '\', ':' and the wildcard characters: STATUS_OBJECT_NAME_INVALID.
   - A symbolic link named last opens as itself with FILE_OPEN_REPARSE_POINT (and reports
     FILE_ATTRIBUTE_REPARSE_POINT); otherwise, as on the way, it is followed while it stays
     inside the volume, as CreateFileW follows it (dangling: STATUS_OBJECT_NAME_NOT_FOUND,
     leading out: STATUS_ACCESS_DENIED). With OBJ_DONT_REPARSE a link that would be
     followed gives STATUS_REPARSE_POINT_ENCOUNTERED.
   - FILE_DIRECTORY_FILE of what is no directory: STATUS_NOT_A_DIRECTORY;
     FILE_NON_DIRECTORY_FILE of a directory: STATUS_FILE_IS_A_DIRECTORY; both:
     STATUS_INVALID_PARAMETER. A directory needs no backup intent. A read-only file opened
     to write: STATUS_ACCESS_DENIED; an entry whose deletion is pending:
     STATUS_DELETE_PENDING; share modes as CreateFileW checks them: STATUS_SHARING_VIOLATION.
   - Missing: STATUS_OBJECT_NAME_NOT_FOUND, or STATUS_OBJECT_PATH_NOT_FOUND for a name on
     the way; a RootDirectory that is no handle of the layer's files: STATUS_INVALID_HANDLE;
     with a name, one that is no directory: STATUS_INVALID_PARAMETER.
   - Options: the synchronous, backup, reparse, directory and advisory ones are taken;
     FILE_DELETE_ON_CLOSE, FILE_OPEN_BY_FILE_ID and the oplock options are not modelled
     (STATUS_NOT_SUPPORTED), unknown bits and attributes STATUS_INVALID_PARAMETER; a
     Length other than sizeof(OBJECT_ATTRIBUTES), a null ObjectName, an odd name length or
     one beyond its MaximumLength STATUS_INVALID_PARAMETER; a null handle or status block
     STATUS_ACCESS_VIOLATION. Opens without a RootDirectory (absolute NT names) are not
     modelled: STATUS_NOT_SUPPORTED.
   On success the status block holds STATUS_SUCCESS and FILE_OPENED; on failure it is left
   as it was. The handle counts as a kernel handle until CloseHandle or NtClose. Traced as
   NtOpenFile(ptr, 0x10080, {0x104, "name", 0x40}, ptr, 0x7, 0x4021) (access, root, name,
   attributes, share and options in hex); an injected fault is the result as for NtQueryKey
   (registry.h). */
NTSTATUS NTAPI NtOpenFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                          PIO_STATUS_BLOCK ioStatus, ULONG share, ULONG options);

typedef enum _OBJECT_INFORMATION_CLASS {
  ObjectBasicInformation = 0,
  ObjectNameInformation = 1,
  ObjectTypeInformation = 2
} OBJECT_INFORMATION_CLASS;

/* The name's units follow the record in the same block; Buffer points at them. */
typedef struct _OBJECT_NAME_INFORMATION {
  UNICODE_STRING Name;
} OBJECT_NAME_INFORMATION, *POBJECT_NAME_INFORMATION;

/* ObjectNameInformation of a file handle: its NT name where the object is now,
   \Device\HarddiskVolume<n>\dir\name with each name as stored on the host, a volume's
   root as \Device\HarddiskVolume<n>\ (with the backslash), a share as
   \Device\Mup\server\share\dir\name. Each distinct host directory behind a drive is a
   volume of its own number (stable in the process); drives mapped to one directory share
   it. A link opened as itself is named by its own path, an object reached through a link
   by its target's. The units are followed by a terminator (MaximumLength = Length + 2).
   *returned (when given) gets the bytes the whole record needs; a smaller length gives
   STATUS_INFO_LENGTH_MISMATCH and writes nothing. An object without a name left
   (removed meanwhile): STATUS_FILE_DELETED. A registry key handle gives the key's name as
   NtQueryKey forms it (\REGISTRY\MACHINE\...; a deleted key: STATUS_KEY_DELETED), a
   token or the process an empty name (Length 0, Buffer null). Other classes: STATUS_NOT_IMPLEMENTED; what is no handle: STATUS_INVALID_HANDLE.
   Traced as NtQueryObject(0x104, 1, ptr, 512, ptr). */
NTSTATUS NTAPI NtQueryObject(HANDLE handle, ULONG informationClass, PVOID information, ULONG length,
                             PULONG returned);

/* Closes any kernel handle as CloseHandle does: STATUS_SUCCESS, or STATUS_INVALID_HANDLE.
   Traced as NtClose(0x104). */
NTSTATUS NTAPI NtClose(HANDLE handle);

/* The Win32 error a status stands for, as Windows maps it: 0 for success, the low word of
   a status of the Win32 facility (0x8007xxxx, 0xC007xxxx), and ERROR_MR_MID_NOT_FOUND
   (317) for a status without a mapping. Traced as RtlNtStatusToDosError(0xC0000034); an
   injected fault is its answer. */
ULONG NTAPI RtlNtStatusToDosError(NTSTATUS status);

#ifdef __cplusplus
}
#endif

#endif
