// RegDeleteTreeW: a key's sub-keys and values, or a sub-key with its whole tree.
#include "registry_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// What the system opens each key of the tree with; a key that refuses one of them stops
// the deletion.
constexpr REGSAM kTreeRights = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// Opens a key of the tree as the system does before it deletes it, a handle with the
// tree's rights, and closes it again: a key that refuses one of them stops the deletion.
LONG OpenForDeletion(const KeyPtr& key) {
  if (IsHiveMount(*key)) return ERROR_ACCESS_DENIED;
  REGSAM granted = 0;
  if (LONG error = GrantAccess(*key, kTreeRights, granted)) return error;
  HKEY handle = AddKeyHandle(key, granted);
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  RemoveKeyHandle(handle);
  return ERROR_SUCCESS;
}

// Deletes the sub-keys of `key`, each with its tree, the deepest first. The first refusal
// ends the walk; what was deleted before it stays deleted, as on Windows.
LONG DeleteSubKeys(KeyNode& key) {
  while (!key.subkeys.empty()) {
    KeyPtr child = key.subkeys.back();
    if (LONG error = OpenForDeletion(child)) return error;
    if (LONG error = DeleteSubKeys(*child)) return error;
    key.subkeys.pop_back();
    child->deleted = true;  // its open handles now fail with ERROR_KEY_DELETED
    Touch(key);
  }
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  return RegistryCall([&]() -> LONG {
    if (auto fault = Enter("RegDeleteTreeW", KeyArg(key), subKey)) return RegistryFault(*fault);
    std::lock_guard lock(RegistryMutex());
    if (!subKey || !*subKey) {
      // Without a sub-key the key itself stays, emptied: its handle needs the rights.
      // Windows documents only the null name; Wine takes the empty one alike, and keeping
      // the key is the safer reading.
      OpenKey from;
      if (LONG error = ResolveKeyFor(key, kTreeRights, from)) return error;
      if (LONG error = DeleteSubKeys(*from.node)) return error;
      from.node->values.clear();
      Touch(*from.node);
      return ERROR_SUCCESS;
    }
    KeyPtr target;
    if (LONG error = FindKeyBelow(key, subKey, target)) return error;
    KeyPtr parent = target->parent.lock();
    if (!parent) return ERROR_ACCESS_DENIED;
    if (LONG error = OpenForDeletion(target)) return error;
    if (LONG error = DeleteSubKeys(*target)) return error;
    DetachSubKey(*parent, *target);
    target->deleted = true;
    return ERROR_SUCCESS;
  });
}
