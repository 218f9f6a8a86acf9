// How COM calls appear to tests: identifiers in the trace, injected faults as HRESULTs.
#include <cstdio>

#include "com_internal.h"

namespace w32layer::detail {

std::string GuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

HRESULT FaultResult(DWORD fault) {
  const auto as_hresult = static_cast<HRESULT>(fault);
  if (FAILED(as_hresult)) return as_hresult;
  if (fault == 0) return E_FAIL;
  return HRESULT_FROM_WIN32(fault);
}

}  // namespace w32layer::detail
