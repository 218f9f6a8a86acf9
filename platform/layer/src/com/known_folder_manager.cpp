// IKnownFolderManager: lists the identifiers of the catalogue it was created with and
// hands out its folders.
#include <new>
#include <utility>

#include "com_object.h"
#include "known_folders_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

class KnownFolderManager final : public ComObject<IKnownFolderManager> {
 public:
  explicit KnownFolderManager(std::shared_ptr<const KnownFolderCatalogue> catalogue)
      : ComObject("IKnownFolderManager", IID_IKnownFolderManager),
        catalogue_(std::move(catalogue)) {}

  HRESULT STDMETHODCALLTYPE FolderIdFromCsidl(int csidl, KNOWNFOLDERID*) override {
    if (auto fault = Enter(Method("FolderIdFromCsidl"), csidl)) return FaultResult(*fault);
    return E_NOTIMPL;  // the layer keeps no table of the older folder numbers
  }

  HRESULT STDMETHODCALLTYPE FolderIdToCsidl(REFKNOWNFOLDERID id, int*) override {
    if (auto fault = Enter(Method("FolderIdToCsidl"), GuidArg(id))) return FaultResult(*fault);
    return E_NOTIMPL;
  }

  // The array is one CoTaskMem block, also when the catalogue is empty.
  HRESULT STDMETHODCALLTYPE GetFolderIds(KNOWNFOLDERID** ids, UINT* count) override {
    if (ids) *ids = nullptr;
    if (count) *count = 0;
    if (auto fault = Enter(Method("GetFolderIds"))) return FaultResult(*fault);
    if (!ids || !count) return E_POINTER;
    const std::size_t n = catalogue_->size();
    auto* array = static_cast<KNOWNFOLDERID*>(TaskAlloc(n * sizeof(KNOWNFOLDERID)));
    if (!array) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < n; ++i) array[i] = (*catalogue_)[i].id;
    *ids = array;
    *count = static_cast<UINT>(n);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFolder(REFKNOWNFOLDERID id, IKnownFolder** folder) override {
    if (folder) *folder = nullptr;
    if (auto fault = Enter(Method("GetFolder"), GuidArg(id))) return FaultResult(*fault);
    if (!folder) return E_POINTER;
    for (std::size_t i = 0; i < catalogue_->size(); ++i) {
      const KnownFolderEntry& entry = (*catalogue_)[i];
      if (entry.id != id) continue;
      if (FAILED(entry.get_folder_error)) return entry.get_folder_error;
      *folder = NewKnownFolder(catalogue_, i);
      return *folder ? S_OK : E_OUTOFMEMORY;
    }
    return E_INVALIDARG;  // as Windows reports an identifier that is not on the system
  }

  HRESULT STDMETHODCALLTYPE GetFolderByName(LPCWSTR name, IKnownFolder** folder) override {
    if (folder) *folder = nullptr;
    if (auto fault = Enter(Method("GetFolderByName"), name)) return FaultResult(*fault);
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE RegisterFolder(REFKNOWNFOLDERID id,
                                           const KNOWNFOLDER_DEFINITION*) override {
    if (auto fault = Enter(Method("RegisterFolder"), GuidArg(id))) return FaultResult(*fault);
    return E_NOTIMPL;  // the catalogue is fixed; tests replace it through the control header
  }

  HRESULT STDMETHODCALLTYPE UnregisterFolder(REFKNOWNFOLDERID id) override {
    if (auto fault = Enter(Method("UnregisterFolder"), GuidArg(id))) return FaultResult(*fault);
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE FindFolderFromPath(LPCWSTR path, FFFP_MODE mode,
                                               IKnownFolder** folder) override {
    if (folder) *folder = nullptr;
    if (auto fault = Enter(Method("FindFolderFromPath"), path, mode)) return FaultResult(*fault);
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE FindFolderFromIDList(PCIDLIST_ABSOLUTE list,
                                                 IKnownFolder** folder) override {
    if (folder) *folder = nullptr;
    if (auto fault = Enter(Method("FindFolderFromIDList"), static_cast<const void*>(list)))
      return FaultResult(*fault);
    return E_NOTIMPL;  // the layer has no shell namespace
  }

  HRESULT STDMETHODCALLTYPE Redirect(REFKNOWNFOLDERID id, HWND, KF_REDIRECT_FLAGS flags,
                                     LPCWSTR target, UINT, const KNOWNFOLDERID*,
                                     LPWSTR* error) override {
    if (error) *error = nullptr;
    if (auto fault = Enter(Method("Redirect"), GuidArg(id), flags, target))
      return FaultResult(*fault);
    return E_NOTIMPL;
  }

 private:
  std::shared_ptr<const KnownFolderCatalogue> catalogue_;
};

}  // namespace

namespace w32layer::detail {

HRESULT CreateKnownFolderManager(REFIID iid, void** object) {
  if (iid != IID_IUnknown && iid != IID_IKnownFolderManager) return E_NOINTERFACE;
  auto* manager = new (std::nothrow) KnownFolderManager(CurrentKnownFolders());
  if (!manager) return E_OUTOFMEMORY;
  *object = static_cast<IKnownFolderManager*>(manager);
  return S_OK;
}

}  // namespace w32layer::detail
