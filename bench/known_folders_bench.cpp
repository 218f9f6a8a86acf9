// The known-folder walk, against walking the same catalogue through the known-folder
// manager directly: the same apartment, objects, definitions and paths.
#include <KPFileop64.h>

#include "cases.h"

namespace bench {
namespace {

void Count(LPVOID user, const KP_KnownFolderW* folder) {
  KeepAlive(folder->path[0]);
  ++*static_cast<int*>(user);
}

// Every folder with a definition and a path, as the library hands them on.
int WalkDirectly() {
  int folders = 0;
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IKnownFolderManager* manager = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                 reinterpret_cast<void**>(&manager)))) {
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count))) {
      for (UINT i = 0; i < count; ++i) {
        IKnownFolder* folder = nullptr;
        if (FAILED(manager->GetFolder(ids[i], &folder))) continue;
        KNOWNFOLDER_DEFINITION definition{};
        if (SUCCEEDED(folder->GetFolderDefinition(&definition))) {
          LPWSTR path = nullptr;
          if (SUCCEEDED(folder->GetPath(0, &path)) && path) {
            KeepAlive(definition.pszName[0]);
            KeepAlive(path[0]);
            ++folders;
          }
          CoTaskMemFree(path);
          FreeKnownFolderDefinitionFields(&definition);
        }
        folder->Release();
      }
      CoTaskMemFree(ids);
    }
    manager->Release();
  }
  if (SUCCEEDED(joined)) CoUninitialize();
  return folders;
}

}  // namespace

Cases KnownFolderCases(const Context&) {
  const int expected = WalkDirectly();
  Check(expected > 0, "the catalogue lists no folder with a path");
  Comparison c;
  c.family = "known folders";
  c.name = "KP_EnumerateKnownFoldersW, " + std::to_string(expected) + " folders vs the manager walked directly";
  c.library.run = [expected] {
    int folders = 0;
    Check(KP_EnumerateKnownFoldersW(Count, &folders) == 0 && folders == expected, "KP_EnumerateKnownFoldersW");
  };
  c.bare.run = [expected] { Check(WalkDirectly() == expected, "the direct walk"); };
  c.goal = 1.10;
  return {c};
}

}  // namespace bench
