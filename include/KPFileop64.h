/* KPFileop64: file, directory and path-name helpers for host programs.
 *
 * Every function has C linkage and returns a 32-bit integer: nonzero for success or yes,
 * 0 for failure or no. Functions ending in A take zero-terminated 8-bit texts, those
 * ending in W zero-terminated UTF-16 texts.
 *
 * Last error: every 0 (KP_EnumerateKnownFoldersW: every 1) leaves its reason as the
 * thread's last error (GetLastError), set once the call has ended; a success leaves the
 * last error as it found it. The reason is the error that the failing system call left,
 * untranslated, or one of the library's own: ERROR_INVALID_PARAMETER (87) for an argument
 * it refuses (NULL, a pointer below 0x10000 where no string-resource number is taken, an
 * empty narrow text, a size 0 or a missing size place); ERROR_INVALID_NAME (123) for a
 * path it refuses by its form; ERROR_ACCESS_DENIED (5) for a drive or share root, which
 * is never deleted; ERROR_NOT_SUPPORTED (50) where the system cannot open a link as
 * itself; ERROR_INSUFFICIENT_BUFFER (122) for a capacity too small. A failure is never 0:
 * ERROR_INVALID_FUNCTION (1) when the system failed without a code. Each function below
 * gives its codes.
 *
 * Files (KP_CopyFile, KP_DeleteFile): paths go to the system in the extended-length
 * form "\\?\C:\..." or "\\?\UNC\server\share\...", so they must be absolute, with
 * backslashes and without "." or ".." parts; a path already in that form is taken as it
 * is. The results are the system's own (nonzero for success). KP_CopyFile with a nonzero
 * fail_if_exists refuses an existing target; with 0 it copies to a new name beside the
 * target and renames that into place when complete, so a failed copy leaves the old
 * target as it was and nothing beside it. The target keeps what the system's copy over
 * it keeps: its owner, group and DACL go to the copy before the rename; the data and
 * attributes are the source's. A hidden, system or read-only target is refused (5).
 * Where the system refuses that rename (a target another process holds open, which Wine
 * and NTFS refuse to rename over) or the security cannot be given to the copy, the
 * finished copy is written into the target as the system's copy writes it.
 * The copy beside the target is named "~kp-<process id>-<16 hex digits of random
 * bits>.tmp", in the extended-length form; a copy crashed or killed part-way leaves that
 * one at most. Each copy first removes, in its target's folder, the files named exactly
 * so whose process no longer runs or that nothing has made, written or changed for five
 * minutes, each through a handle of its own that shares nothing: a link, a directory or a
 * file in use by such a name stays. KP_DeleteFile opens the file relative to its
 * parent by its exact name and removes it through that handle: a link goes as a link,
 * never its target, or (where the system cannot open a link as itself) not at all. A
 * read-only file is not deleted; a file that others hold open goes as the system's own
 * deletion lets it go.
 * Last error: the system's (ERROR_FILE_NOT_FOUND, ERROR_FILE_EXISTS for a refused copy,
 * ...); 87 for a NULL or empty narrow path; KP_CopyFile: 5 for a hidden, system or
 * read-only target; KP_DeleteFile: 5 for a directory, 50 for a link it cannot open as
 * itself.
 * KP_FileExist answers 0 when the system reports the file or a directory on its way
 * missing or calls the name invalid, and for a null path; otherwise 1 (also for a
 * directory, and for access denied). Its path goes to the system unchanged; the narrow
 * form's text is read in the ANSI code page. When the system refuses a path of 260
 * characters or more for its length, both forms ask again in the extended-length form
 * (the narrow text widened in the ANSI code page), so a path of any length, also a
 * narrow one beginning "\\?\", answers as a short one: 1 when it is there, 0 (2 or 3)
 * when not. Last error after 0: the system's (2, 3 or 123); 87 for a NULL path. The
 * other narrow forms take each byte as the character of that value (Latin-1); a null or
 * empty narrow text returns 0 (last error 87).
 *
 * Directories (same path rules as files):
 *  - KP_DirExist: 1 when a directory is there. A pattern ('*', '?') in the last component
 *    asks about its first match. Last error after 0: ERROR_DIRECTORY (267) when
 *    something else is there, the system's error when nothing is (2, 3), 87 for NULL.
 *  - KP_CreateDirectory creates the directory and every missing one above it, each with
 *    the given security attributes (or NULL). Nonzero when at least one was created and
 *    every creation succeeded; 0 also when the whole path exists already. Directories
 *    created before a failing one stay. A path not in the extended-length form with a
 *    "." or ".." part, or a part ending in a full stop or a space, is refused with 0 and
 *    nothing is created: the system would read such a name otherwise. So is a path with
 *    '*' or '?' in any part. Last error after 0: ERROR_ALREADY_EXISTS (183) when the
 *    whole path exists; 123 for a path refused by its form, an empty one or a root alone;
 *    87 for NULL; otherwise the error of the creation that failed.
 *  - KP_IsDirEmpty: 1 when no entry's name begins with anything but '.', and also when
 *    the path cannot be listed (missing, a file), which includes an empty wide path (its
 *    long form "\\?\" names nothing); 0 when not empty or the listing failed, and for
 *    an empty narrow path. Last error after 0: ERROR_DIR_NOT_EMPTY (145) when not empty,
 *    the system's error when the listing broke off, 87 for NULL or an empty narrow path.
 *  - KP_DeleteDirectory deletes a directory with its contents (not to the recycle bin);
 *    a result of 1 means it is gone, or, with force 0, left in place. The library walks
 *    the tree itself, with or without an owner window: it opens the named directory as
 *    itself, lists each directory through its own handle, opens each entry relative to
 *    its directory's handle by the exact name the listing gave, and removes it through
 *    that handle. An entry counts as what its own handle reports: a link or reparse
 *    point is removed as a link and never entered; an entry whose handle shows another
 *    entry (a link the system followed, as Wine does) stops the deletion there with 0;
 *    a directory on another volume (a mount) is never entered nor deleted (0). A name
 *    that would not stay one path component stops it too. Read-only entries are
 *    deleted. The first entry that cannot be removed ends it with 0; what went before
 *    it stays deleted. With force 0, any listing of the directory that shows an entry
 *    whose name does not begin with '.' leaves that entry and the directory in place
 *    (result 1); the dot entries go, and the directory last, which the system itself
 *    refuses while anything is in it. With an owner window that is a window and a
 *    title, the system's progress dialog shows the title and the entries as they go,
 *    and its Cancel ends the deletion between two entries (0, ERROR_CANCELLED). The
 *    shell's confirmation and error dialogs are no longer shown and no tree is handed
 *    to the shell, which would read every path again by name and follow what was put
 *    in place meanwhile. Returns 0 and deletes nothing for an empty
 *    path, a pattern, a path that is not a directory, a relative path, a drive or share
 *    root ("M:\", "M:", "\\server\share", also in the extended-length form), a path not
 *    in that form with a "." or ".." part or a part ending in a full stop or a space,
 *    and with force 0 when the listing cannot be begun or breaks off. The wide path may
 *    be a string-resource number. The narrow form refuses an empty title. Last error
 *    after 0: 5 for a root; 123 for a path refused by its form (a relative one, a
 *    pattern, "." or "..", a trailing full stop or space, a parent whose trailing full
 *    stop or space the system does not report back); ERROR_DIRECTORY (267) for a path
 *    that is not a directory; 87 for a NULL path, a title below 0x10000 or an empty
 *    narrow title; 50 for an entry whose handle shows another entry (a link the system
 *    followed); ERROR_NOT_SAME_DEVICE (17) for a directory on another volume; 123 for a
 *    name that would not stay one component; 145 for a directory that kept filling
 *    while it was emptied (forced); ERROR_CANCELLED (1223) when the dialog was
 *    cancelled; otherwise the system's error of the step that failed.
 *
 * Known folders: KP_EnumerateKnownFoldersW calls back once per known folder that has a
 * path, with its canonical name and its path; the names without "X86" give the native
 * 64-bit program and system directories, those with it the 32-bit ones. The record and
 * its texts live only during the callback. Joins the calling thread to a single-threaded
 * COM apartment for the call (a thread in the multithreaded apartment stays there).
 * Returns 0 after the walk and 1 when it cannot begin (null callback, no folder list):
 * the reverse of the other functions. Last error after 1: 87 for a null callback, the
 * COM error otherwise (a Win32 error wrapped in an HRESULT as that error, any other
 * HRESULT as it is).
 *
 * Path-name functions (KP_GetFile..., KP_Remove...): text only, no file-system access.
 * The path may instead be a string-resource number below 0x10000 (MAKEINTRESOURCE),
 * naming an entry of the host executable's string table.
 *  - KP_GetFileExt / KP_GetFileName deliver what follows the last '.' / '\'; when there
 *    is none, or it is the first character, the whole path. With a null result buffer
 *    *size receives the result's length (without the terminator); with a buffer, *size
 *    is its capacity including the terminator and is never written. A buffer too small
 *    gets an empty text (when its capacity is at least 1) and the call returns 0. A
 *    result buffer or size place below 0x10000 returns 0 and nothing is written.
 *  - KP_RemoveExt / KP_RemoveFileName cut the path in place before its last '.' / '\';
 *    size is the buffer's capacity including the terminator. When the cut path does not
 *    fit, the call returns 0 and the buffer is left as it was. A value below 0x10000
 *    (a string-resource number) in place of the buffer returns 0.
 *  - Last error after 0: ERROR_INSUFFICIENT_BUFFER (122) for a capacity too small; 87
 *    for a NULL path, buffer or size place, a buffer or size place below 0x10000, or a
 *    size 0.
 */
#ifndef KPFILEOP64_H
#define KPFILEOP64_H

#ifdef _WIN32
#include <windows.h>
#else
#include <w32layer/types.h>
/* What windows.h gives a Windows host: GetLastError, SetLastError and the ERROR_ codes.
   The Linux build is linked against libw32layer.so, which must be found at run time
   beside the .so files or on the library path. */
#include <w32layer/errors.h>
#include <w32layer/kernel.h>
#endif

/* A wide literal of the type WCHAR on either build: KP_WIDE("text") is L"text" on
   Windows and u"text" on the Linux build, where WCHAR is 16 bits and L"..." is not. */
#ifndef KP_WIDE
#ifdef _WIN32
#define KP_WIDE_(text) L##text
#define KP_WIDE(text) KP_WIDE_(text)
#elif defined(W32LAYER_WIDE_C99)
/* C99 has no u"...": a WCHAR copy that lives until the end of the enclosing block. */
#define KP_WIDE(text) W32LAYER_WIDE_C99(text)
#else
#define KP_WIDE_(text) u##text
#define KP_WIDE(text) KP_WIDE_(text)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KP_KnownFolderW {
  LPCWSTR name; /* canonical name, e.g. "ProgramFiles"; empty when the system has none */
  LPCWSTR path;
} KP_KnownFolderW;

typedef void (*KP_KnownFolderCallbackW)(LPVOID user, const KP_KnownFolderW* folder);

int KP_CopyFileA(LPCSTR existing_file, LPCSTR new_file, int fail_if_exists);
int KP_CopyFileW(LPCWSTR existing_file, LPCWSTR new_file, int fail_if_exists);
int KP_CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
int KP_CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
int KP_DeleteDirectoryA(LPCSTR path, int force, HWND owner, LPCSTR progress_title);
int KP_DeleteDirectoryW(LPCWSTR path, int force, HWND owner, LPCWSTR progress_title);
int KP_DeleteFileA(LPCSTR path);
int KP_DeleteFileW(LPCWSTR path);
int KP_DirExistA(LPCSTR path);
int KP_DirExistW(LPCWSTR path);
int KP_EnumerateKnownFoldersW(KP_KnownFolderCallbackW callback, LPVOID user);
int KP_FileExistA(LPCSTR path);
int KP_FileExistW(LPCWSTR path);
int KP_GetFileExtA(LPCSTR path, LPSTR result, UINT64* size);
int KP_GetFileExtW(LPCWSTR path, LPWSTR result, UINT64* size);
int KP_GetFileNameA(LPCSTR path, LPSTR result, UINT64* size);
int KP_GetFileNameW(LPCWSTR path, LPWSTR result, UINT64* size);
int KP_IsDirEmptyA(LPCSTR path);
int KP_IsDirEmptyW(LPCWSTR path);
int KP_RemoveExtA(LPSTR path, UINT64 size);
int KP_RemoveExtW(LPWSTR path, UINT64 size);
int KP_RemoveFileNameA(LPSTR path, UINT64 size);
int KP_RemoveFileNameW(LPWSTR path, UINT64 size);

#ifdef __cplusplus
}
#endif

#endif
