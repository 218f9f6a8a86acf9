// IKnownFolder: one folder of the catalogue its manager saw, with its definition and path.
#include <new>
#include <utility>

#include "com_object.h"
#include "known_folders_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

class KnownFolder final : public ComObject<IKnownFolder> {
 public:
  KnownFolder(std::shared_ptr<const KnownFolderCatalogue> catalogue, std::size_t index)
      : ComObject("IKnownFolder", IID_IKnownFolder),
        catalogue_(std::move(catalogue)),
        entry_((*catalogue_)[index]) {}

  HRESULT STDMETHODCALLTYPE GetId(KNOWNFOLDERID* id) override {
    if (auto fault = Enter(Method("GetId"))) return FaultResult(*fault);
    if (!id) return E_POINTER;
    *id = entry_.id;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCategory(KF_CATEGORY* category) override {
    if (auto fault = Enter(Method("GetCategory"))) return FaultResult(*fault);
    if (!category) return E_POINTER;
    *category = entry_.category;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetShellItem(DWORD flags, REFIID iid, void** item) override {
    if (item) *item = nullptr;
    if (auto fault = Enter(Method("GetShellItem"), flags, GuidArg(iid))) return FaultResult(*fault);
    return E_NOTIMPL;  // the layer has no shell namespace
  }

  // The flags are accepted and do not change the answer: the layer neither creates nor
  // verifies folders on its drives.
  HRESULT STDMETHODCALLTYPE GetPath(DWORD flags, LPWSTR* path) override {
    if (path) *path = nullptr;
    if (auto fault = Enter(Method("GetPath"), flags)) return FaultResult(*fault);
    if (!path) return E_POINTER;
    if (FAILED(entry_.path_error)) return entry_.path_error;
    // Windows reports a virtual folder, which never has a path, differently from a
    // folder whose path is missing.
    if (!entry_.path)
      return entry_.category == KF_CATEGORY_VIRTUAL ? E_FAIL
                                                    : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *path = TaskCopy(*entry_.path);
    return *path ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE SetPath(DWORD flags, LPCWSTR path) override {
    if (auto fault = Enter(Method("SetPath"), flags, path)) return FaultResult(*fault);
    return E_NOTIMPL;  // the catalogue is fixed; tests replace it through the control header
  }

  HRESULT STDMETHODCALLTYPE GetIDList(DWORD flags, PIDLIST_ABSOLUTE* list) override {
    if (list) *list = nullptr;
    if (auto fault = Enter(Method("GetIDList"), flags)) return FaultResult(*fault);
    return E_NOTIMPL;  // the layer has no shell namespace
  }

  HRESULT STDMETHODCALLTYPE GetFolderType(FOLDERTYPEID*) override {
    if (auto fault = Enter(Method("GetFolderType"))) return FaultResult(*fault);
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE
  GetRedirectionCapabilities(KF_REDIRECTION_CAPABILITIES*) override {
    if (auto fault = Enter(Method("GetRedirectionCapabilities"))) return FaultResult(*fault);
    return E_NOTIMPL;
  }

  // On failure the structure is zeroed, so that freeing its fields does no harm.
  HRESULT STDMETHODCALLTYPE GetFolderDefinition(KNOWNFOLDER_DEFINITION* out) override {
    if (out) *out = {};
    if (auto fault = Enter(Method("GetFolderDefinition"))) return FaultResult(*fault);
    if (!out) return E_POINTER;
    if (FAILED(entry_.definition_error)) return entry_.definition_error;
    KNOWNFOLDER_DEFINITION d{};
    d.category = entry_.category;
    d.fidParent = entry_.parent;
    const std::pair<const std::optional<std::u16string>&, LPWSTR&> texts[] = {
        {entry_.name, d.pszName},           {entry_.description, d.pszDescription},
        {entry_.relative_path, d.pszRelativePath}, {entry_.parsing_name, d.pszParsingName},
        {entry_.tooltip, d.pszTooltip},     {entry_.localized_name, d.pszLocalizedName},
        {entry_.icon, d.pszIcon},           {entry_.security, d.pszSecurity},
    };
    for (const auto& [text, field] : texts) {
      if (!text) continue;
      field = TaskCopy(*text);
      if (!field) {
        for (const auto& taken : texts) TaskFree(taken.second);
        return E_OUTOFMEMORY;
      }
    }
    *out = d;
    return S_OK;
  }

 private:
  std::shared_ptr<const KnownFolderCatalogue> catalogue_;
  const KnownFolderEntry& entry_;
};

}  // namespace

namespace w32layer::detail {

IKnownFolder* NewKnownFolder(std::shared_ptr<const KnownFolderCatalogue> catalogue,
                             std::size_t index) {
  return new (std::nothrow) KnownFolder(std::move(catalogue), index);
}

}  // namespace w32layer::detail
