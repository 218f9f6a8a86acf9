// Lists the known folders, with adjusted paths, to the host's callback.
#include <KPFileop64.h>

#include "com_objects.h"
#include "entry_guard.h"
#include "known_folder_paths.h"

namespace {

constexpr int kWalked = 0;
constexpr int kCannotBegin = 1;

// One folder: skipped silently when the folder, its definition or its path is not to be had.
void Visit(IKnownFolderManager& manager, REFKNOWNFOLDERID id, KP_KnownFolderCallbackW callback,
           LPVOID user) {
  ComPtr<IKnownFolder> folder;
  if (FAILED(manager.GetFolder(id, folder.Receive())) || !folder) return;
  FolderDefinition definition;
  if (FAILED(folder->GetFolderDefinition(definition.Receive()))) return;
  definition.MarkFilled();
  TaskMemory<WCHAR> system_path;
  if (FAILED(folder->GetPath(KF_FLAG_DEFAULT, system_path.Receive())) || !system_path.get()) return;

  const CTextW name(definition.get().pszName);
  CTextW path(system_path.get());
  AdjustKnownFolderPath(name, path);
  const KP_KnownFolderW record = {name.Text(), path.Text()};
  callback(user, &record);
}

// A failed COM call as the thread's last error: a Win32 error wrapped in its HRESULT as
// that error, any other HRESULT as it is.
Outcome CannotBegin(HRESULT result) {
  const DWORD error = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<DWORD>(result);
  return Failed(error, kCannotBegin);
}

}  // namespace

extern "C" int KP_EnumerateKnownFoldersW(KP_KnownFolderCallbackW callback, LPVOID user) {
  return GuardedEntry(
      [&] {
        // Null or below 0x10000, where no code lives: nothing to call.
        if (reinterpret_cast<ULONG_PTR>(callback) < 0x10000) return Failed(kRefusedArgument, kCannotBegin);
        ApartmentScope apartment;
        ComPtr<IKnownFolderManager> manager;
        const HRESULT created = CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IKnownFolderManager, manager.ReceiveVoid());
        if (FAILED(created)) return CannotBegin(created);
        if (!manager) return CannotBegin(E_NOINTERFACE);
        TaskMemory<KNOWNFOLDERID> ids;
        UINT count = 0;
        if (const HRESULT listed = manager->GetFolderIds(ids.Receive(), &count); FAILED(listed))
          return CannotBegin(listed);
        for (UINT i = 0; i < count; ++i) Visit(*manager.get(), ids.get()[i], callback, user);
        return Done(kWalked);
      },
      kCannotBegin);
}
