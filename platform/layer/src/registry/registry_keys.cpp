// Opening, creating, connecting to, closing and deleting registry keys.
#include <unistd.h>

#include <algorithm>

#include "registry_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace w32layer {

namespace detail {

bool IsLocalComputerName(const WCHAR* machine) {
  if (!machine || !*machine) return true;
  std::u16string_view name(machine);
  for (int i = 0; i < 2 && !name.empty() && name.front() == u'\\'; ++i) name.remove_prefix(1);
  return !name.empty() && SameName(name, LocalComputerName());
}

}  // namespace detail

std::u16string LocalComputerName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return u"LOCALHOST";
  std::u16string name;
  // The computer name is the host name's first label, in upper case.
  for (const char* p = host; *p && *p != '.'; ++p)
    name += static_cast<char16_t>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : static_cast<unsigned char>(*p));
  return name;
}

}  // namespace w32layer

extern "C" {

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired,
                             PHKEY result) {
  // Windows leaves no old handle in the result of a failed open.
  if (result) *result = nullptr;
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegOpenKeyExW", KeyArg(key), subKey, options, Hex{desired}))
      return RegistryFault(*fault);
    if (!result || (options & ~static_cast<DWORD>(REG_OPTION_OPEN_LINK)))
      return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(RegistryMutex());
    // REG_OPTION_OPEN_LINK opens a link named last as the link itself.
    KeyPtr target;
    if (LONG error = FindKeyBelow(key, subKey, target, !(options & REG_OPTION_OPEN_LINK))) return error;
    REGSAM granted = 0;
    if (LONG error = GrantAccess(*target, desired, granted)) return error;
    HKEY handle = AddKeyHandle(target, granted);
    if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
    *result = handle;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                               DWORD options, REGSAM desired,
                               const LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result,
                               LPDWORD disposition) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegCreateKeyExW", KeyArg(key), subKey, reserved, keyClass,
                           Hex{options}, Hex{desired}, PointerArg(securityAttributes),
                           PointerArg(disposition)))
      return RegistryFault(*fault);
    if (!result) return ERROR_BADKEY;  // as Windows answers it
    if (options & ~static_cast<DWORD>(REG_LEGAL_OPTION)) return ERROR_INVALID_PARAMETER;
    // Backup-restore opens are not modelled.
    if (options & REG_OPTION_BACKUP_RESTORE) return ERROR_CALL_NOT_IMPLEMENTED;
    const bool make_volatile = options & REG_OPTION_VOLATILE;
    // A new link key: the last component must not exist yet; its target is named
    // afterwards by its SymbolicLinkValue.
    const bool make_link = options & REG_OPTION_CREATE_LINK;

    std::lock_guard lock(RegistryMutex());
    OpenKey from;
    if (LONG error = ResolveKey(key, from)) return error;
    // Windows documents the sub-key name as required; a null one is taken as the empty
    // name, which names the key itself.
    KeyPathParts path;
    if (LONG error = SplitKeyPath(subKey, path)) return error;

    KeyPtr existing = from.node;
    std::size_t depth = 0;
    for (; depth < path.size(); ++depth) {
      KeyPtr next = FindSubKey(*existing, path[depth]);
      if (!next) break;
      // Links on the way lead on to their targets; one named last is the key created.
      if (next->is_link && !(make_link && depth + 1 == path.size()))
        if (LONG error = FollowLinks(next)) return error;
      existing = next;
    }
    if (make_link && depth == path.size()) return ERROR_ALREADY_EXISTS;

    KeyPtr target = existing;
    KeyPtr first_new;
    if (depth < path.size()) {
      // Creating is checked against what the parent key allows, not against the rights of
      // the handle passed in: a handle opened for reading can still create sub-keys.
      if (IsUnderHiveRoot(*existing) || (RefusedRights(*existing) & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
      if (existing->is_volatile && !make_volatile) return ERROR_CHILD_MUST_BE_VOLATILE;
      // The error for a tree deeper than the documented limit is the layer's choice.
      if (existing->depth + (path.size() - depth) > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
      for (; depth < path.size(); ++depth) {
        const bool last = depth + 1 == path.size();
        // A new key that may not get further sub-keys stops the chain; undone below.
        if (target != existing && (RefusedRights(*target) & KEY_CREATE_SUB_KEY)) break;
        target = AddSubKey(target, path[depth]);
        target->is_volatile = make_volatile;
        target->is_link = make_link && last;
        if (last && keyClass) target->class_name = keyClass;
        if (!first_new) first_new = target;
      }
      if (depth < path.size()) {
        UnlinkKey(first_new);
        return ERROR_ACCESS_DENIED;
      }
    }

    REGSAM granted = 0;
    LONG error = GrantAccess(*target, desired, granted);
    HKEY handle = error ? nullptr : AddKeyHandle(target, granted);
    if (!error && !handle) error = ERROR_NOT_ENOUGH_MEMORY;
    if (error) {
      if (first_new) UnlinkKey(first_new);  // a refused create leaves nothing behind
      return error;
    }
    *result = handle;
    if (disposition) *disposition = first_new ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegConnectRegistryW(LPCWSTR machineName, HKEY key, PHKEY result) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegConnectRegistryW", machineName, KeyArg(key)))
      return RegistryFault(*fault);
    if (!result) return ERROR_INVALID_PARAMETER;
    // The layer has no network: any other computer is out of reach.
    if (!IsLocalComputerName(machineName)) return ERROR_BAD_NETPATH;
    // Only these two of the modelled roots can be connected to (HKEY_PERFORMANCE_DATA,
    // which Windows also accepts, is not modelled).
    const auto index = RootIndexOf(key);
    if (!index || (RootHandle(*index) != HKEY_LOCAL_MACHINE && RootHandle(*index) != HKEY_USERS))
      return ERROR_INVALID_HANDLE;
    std::lock_guard lock(RegistryMutex());
    OpenKey root;
    if (LONG error = ResolveKey(key, root)) return error;
    HKEY handle = AddKeyHandle(root.node, root.access);
    if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
    *result = handle;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegCloseKey", KeyArg(key))) return RegistryFault(*fault);
    if (IsPredefinedKey(key)) return ERROR_SUCCESS;  // nothing to close
    std::lock_guard lock(RegistryMutex());
    return RemoveKeyHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegDeleteKeyW", KeyArg(key), subKey)) return RegistryFault(*fault);
    if (!subKey) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(RegistryMutex());
    // The rights of the handle do not matter; the key to delete must allow DELETE.
    // A link named here is followed, as Windows opens the key to delete without
    // REG_OPTION_OPEN_LINK: what goes is the link's target, when it has no sub-keys.
    KeyPtr target;
    if (LONG error = FindKeyBelow(key, subKey, target)) return error;  // the empty name: the key itself
    if (target->parent.expired() || IsHiveMount(*target)) return ERROR_ACCESS_DENIED;
    if (RefusedRights(*target) & DELETE) return ERROR_ACCESS_DENIED;
    // Windows refuses a key that still has sub-keys, rather than deleting a whole tree.
    if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    UnlinkKey(target);
    return ERROR_SUCCESS;
  });
}

}  // extern "C"
