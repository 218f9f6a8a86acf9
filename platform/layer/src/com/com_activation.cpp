// CoCreateInstance: the one class the layer provides is the known-folder manager.
#include "known_folders_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

extern "C" {

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                LPVOID* object) {
  if (auto fault = Enter("CoCreateInstance", GuidArg(clsid), static_cast<const void*>(outer),
                         context, GuidArg(iid))) {
    if (object) *object = nullptr;
    return FaultResult(*fault);
  }
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!ThreadMayUseCom()) return CO_E_NOTINITIALIZED;
  // The manager is an in-process server only, and cannot be aggregated.
  if (clsid != CLSID_KnownFolderManager || !(context & CLSCTX_INPROC_SERVER))
    return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateKnownFolderManager(iid, object);
}

}  // extern "C"
