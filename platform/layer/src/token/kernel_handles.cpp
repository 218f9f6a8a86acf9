// Kernel handles of every kind: what a value refers to, closing it, and NtClose.
#include <mutex>

#include <w32layer/nt_file.h>

#include "file_handles.h"
#include "nt_status.h"
#include "process_handles.h"
#include "registry_internal.h"
#include "token_state.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

bool IsTokenHandle(HANDLE handle) {
  auto& state = Token();
  std::lock_guard lock(state.mutex);
  return state.handles.count(reinterpret_cast<ULONG_PTR>(handle)) != 0;
}

}  // namespace

namespace w32layer::detail {

KernelHandle KindOfHandle(HANDLE handle) {
  if (handle == kCurrentProcess || IsProcessHandle(handle)) return KernelHandle::Process;
  if (IsTokenHandle(handle)) return KernelHandle::Token;
  if (files::FindFileHandle(handle)) return KernelHandle::File;
  // Predefined keys are advapi's values, no kernel handles.
  if (IsPredefinedKey(static_cast<HKEY>(handle))) return KernelHandle::None;
  std::lock_guard lock(RegistryMutex());
  OpenKey open;
  const LONG resolved = ResolveKey(static_cast<HKEY>(handle), open);
  return resolved == ERROR_SUCCESS || resolved == ERROR_KEY_DELETED ? KernelHandle::Key : KernelHandle::None;
}

bool CloseKernelHandle(HANDLE handle) {
  // Closing the pseudo handle has no effect.
  if (handle == kCurrentProcess) return true;
  {
    auto& state = Token();
    std::lock_guard lock(state.mutex);
    if (state.handles.erase(reinterpret_cast<ULONG_PTR>(handle))) {
      Adjust(Resource::Handle, -1);
      return true;
    }
  }
  if (files::CloseFileHandle(handle)) return true;
  if (CloseProcessHandle(handle)) return true;
  // Registry keys are kernel handles too (the predefined keys are not).
  std::lock_guard lock(RegistryMutex());
  return RemoveKeyHandle(handle);
}

}  // namespace w32layer::detail

extern "C" NTSTATUS NTAPI NtClose(HANDLE handle) {
  if (auto fault = Enter("NtClose", files::HandleArg(handle))) return StatusFault(*fault);
  return GuardedStatus([&] { return CloseKernelHandle(handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE; });
}
