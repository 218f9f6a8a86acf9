/* The shell's file operation. */
#ifndef W32LAYER_SHELL_H
#define W32LAYER_SHELL_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A list of texts, each with its terminator, ended by one more zero. */
typedef const WCHAR *PCZZWSTR;
typedef WORD FILEOP_FLAGS;

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000
#define FOF_NO_CONNECTED_ELEMENTS 0x2000
#define FOF_WANTNUKEWARNING 0x4000
#define FOF_NORECURSEREPARSE 0x8000
#define FOF_NO_UI (FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR)

typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  PCZZWSTR pFrom;
  PCZZWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  PCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

/* The layer carries out FO_DELETE; the other operations return ERROR_NOT_SUPPORTED.
   Returns 0 on success, otherwise a nonzero code: a Win32 error value, or one of the
   shell's own codes (0x74 for a drive or share root, 0x75 for a cancelled operation,
   0x7C for an empty list, 0x81 for a name of the list and 0x79 for a path inside a tree
   to delete that is MAX_PATH units or longer in its ordinary form: then nothing is
   deleted and nothing asked). Without FOF_NOCONFIRMATION one confirmation is asked for
   the whole list; tests answer it through control_files.h. Links are never followed: a
   link, named or inside a tree, is removed as itself. */
int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);

#ifdef __cplusplus
}
#endif

#endif
