// NtDeleteKey: deletes the very key a handle refers to; for a handle opened with
// REG_OPTION_OPEN_LINK, the link itself and never its target.
#include "registry_nt.h"

using namespace w32layer;
using namespace w32layer::detail;

extern "C" {

LONG WINAPI NtDeleteKey(HANDLE key) {
  try {
    if (auto fault = Enter("NtDeleteKey", KeyArg(static_cast<HKEY>(key)))) return StatusFault(*fault);
    std::lock_guard lock(RegistryMutex());
    OpenKey open;
    if (LONG status = ResolveHandle(key, open)) return status;
    if (!(open.access & DELETE)) return kStatusAccessDenied;
    // Roots and hives stay; a key with sub-keys is refused whole, as on Windows (Wine
    // answers STATUS_ACCESS_DENIED for it).
    const KeyNode& node = *open.node;
    if (node.parent.expired() || IsHiveMount(node) || !node.subkeys.empty()) return kStatusCannotDelete;
    UnlinkKey(open.node);
    return kStatusSuccess;
  } catch (...) {
    return kStatusNoMemory;
  }
}

}  // extern "C"
