/* The host's own code under test: one step of an installer, written against the public
   headers as it would be for Windows. */
#ifndef INSTALL_STEP_H
#define INSTALL_STEP_H

#include <KPFileop64.h>
#include <KPRegistry64.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the target directory from HKEY_CURRENT_USER\Software\ExampleHost, value
   "InstallDir", creates it with its parents, copies the file `source` into it as
   "settings.ini" and records the step as the value "Installed" = 1. Returns 0 on
   success, or the number of the step that failed (1 to 4). */
int RunInstallStep(LPCWSTR source);

#ifdef __cplusplus
}
#endif

#endif
