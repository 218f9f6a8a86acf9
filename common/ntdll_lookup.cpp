#include "ntdll_lookup.h"

FARPROC FindNtdllProcedure(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(KPW("ntdll.dll"));
  return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}
