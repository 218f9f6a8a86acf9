#include "ntdll_procedures.h"

namespace KPWinRegistry {

FARPROC FindNtdllProcedure(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(KPW("ntdll.dll"));
  return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}

}  // namespace KPWinRegistry
