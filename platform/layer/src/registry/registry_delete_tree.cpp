// RegDeleteTreeW: a key's sub-keys and values, or a sub-key with its whole tree.
#include "registry_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// What the system opens each key of the tree with; a key that refuses one of them stops
// the deletion.
constexpr REGSAM kTreeRights = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// Deletes the sub-keys of `key`, each with its tree, the deepest first. The first refusal
// ends the walk; what was deleted before it stays deleted, as on Windows.
LONG DeleteSubKeys(KeyNode& key) {
  while (!key.subkeys.empty()) {
    KeyPtr child = key.subkeys.back();
    if (IsHiveMount(*child) || (RefusedRights(*child) & kTreeRights)) return ERROR_ACCESS_DENIED;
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
    if (!parent || IsHiveMount(*target) || (RefusedRights(*target) & kTreeRights)) return ERROR_ACCESS_DENIED;
    if (LONG error = DeleteSubKeys(*target)) return error;
    std::erase(parent->subkeys, target);
    target->deleted = true;
    Touch(*parent);
    return ERROR_SUCCESS;
  });
}
