// CoCreateInstance: the classes the layer provides, the known-folder manager and the
// progress dialog.
#include "known_folders_internal.h"
#include "progress_dialog_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// In-process servers, none of them aggregatable.
struct ComClass {
  const CLSID& clsid;
  HRESULT (*create)(REFIID iid, void** object);
};
const ComClass kClasses[] = {
    {CLSID_KnownFolderManager, CreateKnownFolderManager},
    {CLSID_ProgressDialog, CreateProgressDialog},
};

}  // namespace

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
  for (const ComClass& known : kClasses) {
    if (clsid != known.clsid) continue;
    if (!(context & CLSCTX_INPROC_SERVER)) break;
    if (outer) return CLASS_E_NOAGGREGATION;
    return known.create(iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

}  // extern "C"
