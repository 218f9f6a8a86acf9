/* A host program built against an installed kit: it links both import libraries and
 * calls one function of each, checking the results. It uses no C runtime function, so
 * that it also links without one (KP_CONSUMER_ENTRY names the entry point then).
 * Exit code: 0 when every check held, else the number of the first one that failed. */
#include <KPFileop64.h>
#include <KPRegistry64.h>

/* One source for both kits: KP_WIDE makes the wide literals of either system, and the
 * headers give the predefined keys on the test double too. */
#define T(text) KP_WIDE(text)

#ifdef KP_CONSUMER_ENTRY
#define KEY T("Software\\KPHelpers consumer (no C runtime)")
#else
#define KEY T("Software\\KPHelpers consumer")
#endif

static int Same(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static int RunChecks(void) {
  WCHAR name[16];
  UINT64 capacity = 16;
  if (!KP_GetFileNameW(T("C:\\dir\\file.txt"), name, &capacity) || !Same(name, T("file.txt")))
    return 1;

#ifndef KP_CONSUMER_ENTRY
  /* The reason of a failure, by the headers' own names on either system. */
  capacity = 4;
  SetLastError(ERROR_SUCCESS);
  if (KP_GetFileNameW(T("C:\\dir\\file.txt"), name, &capacity) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return 5;
#endif
#ifndef _WIN32
  {
    /* Beyond ASCII, also where C99's KP_WIDE converts the text at run time. */
    static const WCHAR units[] = {0x47, 0xF6, 0xDF, 0x800, 0xFFFD, 0xD834, 0xDD1E, 0};
    if (!Same(T("Gößࠀ�𝄞"), units)) return 6;
  }
#endif

  DWORD number = 0;
  if (KPREG_SaveNumberW(HKEY_CURRENT_USER, KEY, T("Answer"), 42) != 1) return 2;
  if (KPREG_LoadNumberW(HKEY_CURRENT_USER, KEY, T("Answer"), &number) != 1 || number != 42)
    return 3;
  /* The program's own key only. */
  if (KPREG_DeletelKeyW(HKEY_CURRENT_USER, KEY, NULL) != 1) return 4;
  return 0;
}

#ifdef KP_CONSUMER_ENTRY
void __stdcall KP_CONSUMER_ENTRY(void) { ExitProcess((UINT)RunChecks()); }
#else
int main(void) { return RunChecks(); }
#endif
