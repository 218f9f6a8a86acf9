/* Other processes of the host, by their ids: whether one still runs. */
#ifndef W32LAYER_PROCESS_H
#define W32LAYER_PROCESS_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define STILL_ACTIVE 259

/* A handle of the host process with this id; a kernel handle (Resource::Handle) until
   CloseHandle. A process that ended but whose parent has not collected it yet (a zombie)
   still opens, as a Windows process object outlives its end while it is held. No process
   with the id: NULL with 87 (ERROR_INVALID_PARAMETER), as Windows answers. The access is
   taken and not checked; the handle is not inherited (no child processes here). */
HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

/* STILL_ACTIVE while the process runs. Once it ended: its exit status while the host
   still keeps it (a zombie; ended by a signal: 128 + the signal's number), else 0. A
   process whose id another took meanwhile has ended. A value that is no process handle:
   6; a null place: 998. */
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

#ifdef __cplusplus
}
#endif

#endif
