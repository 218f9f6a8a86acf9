/* Plain C, as a host would write it: the predefined root and the wide literals come from
   the public headers on either build. */
#include "install_step.h"

static const WCHAR kKey[] = KP_WIDE("Software\\ExampleHost");

int RunInstallStep(LPCWSTR source) {
  WCHAR directory[512];
  WCHAR target[600];
  const WCHAR name[] = KP_WIDE("\\settings.ini");
  size_t n = 0, i = 0;

  if (!KPREG_LoadStringW(HKEY_CURRENT_USER, kKey, KP_WIDE("InstallDir"), directory, 512)) return 1;
  /* 0 also when the directory is there already: only its existence matters here. */
  KP_CreateDirectoryW(directory, NULL);
  if (!KP_DirExistW(directory)) return 2;

  while (directory[n]) target[n] = directory[n], ++n;
  for (i = 0; name[i]; ++i) target[n + i] = name[i];
  target[n + i] = 0;
  if (!KP_CopyFileW(source, target, 0)) return 3;

  if (!KPREG_SaveNumberW(HKEY_CURRENT_USER, kKey, KP_WIDE("Installed"), 1)) return 4;
  return 0;
}
