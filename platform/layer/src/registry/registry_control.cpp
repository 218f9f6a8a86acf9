// Control of the registry for tests: reset, refusals, and direct access to the tree.
#include <atomic>
#include <stdexcept>

#include "registry_internal.h"

namespace w32layer {

using namespace detail;

namespace {

int RootOf(HKEY root) {
  if (auto index = RootIndexOf(root)) return *index;
  throw std::invalid_argument("not a modelled registry root");
}

std::vector<std::u16string> Components(std::u16string_view path) {
  const std::u16string text(path);
  KeyPathParts parts;
  if (SplitKeyPath(text.c_str(), parts)) throw std::invalid_argument("bad key path " + Utf8(path));
  return {parts.begin(), parts.end()};
}

// The key, or null. The caller holds the registry's mutex.
KeyPtr Find(HKEY root, std::u16string_view path) {
  const auto parts = Components(path);
  const std::vector<std::u16string_view> views(parts.begin(), parts.end());
  return WalkPath(RootNode(RootOf(root)), views);
}

KeyPtr FindOrCreate(HKEY root, std::u16string_view path) {
  KeyPtr key = RootNode(RootOf(root));
  for (const auto& part : Components(path)) {
    KeyPtr next = FindSubKey(*key, part);
    key = next ? next : AddSubKey(key, part);
  }
  return key;
}

KeyPtr Existing(HKEY root, std::u16string_view path) {
  KeyPtr key = Find(root, path);
  if (!key) throw std::invalid_argument("no registry key " + Utf8(path));
  return key;
}

}  // namespace

void ResetRegistry() {
  std::lock_guard lock(RegistryMutex());
  ClearRegistryTree();
}

ScopedKeyRefusal::ScopedKeyRefusal(HKEY root, std::u16string_view path, REGSAM refused) {
  static std::atomic<int> next_id{1};
  id_ = next_id++;
  const int index = RootOf(root);
  auto parts = Components(path);
  std::lock_guard lock(RegistryMutex());
  AddKeyRefusal(id_, index, std::move(parts), refused);
}

ScopedKeyRefusal::~ScopedKeyRefusal() {
  std::lock_guard lock(RegistryMutex());
  RemoveKeyRefusal(id_);
}

void CreateRegistryKey(HKEY root, std::u16string_view path) {
  std::lock_guard lock(RegistryMutex());
  FindOrCreate(root, path);
}

void WriteRegistryValue(HKEY root, std::u16string_view path, std::u16string_view name,
                        DWORD type, std::vector<BYTE> data) {
  std::lock_guard lock(RegistryMutex());
  KeyPtr key = FindOrCreate(root, path);
  RegistryValueCell* cell = FindValue(*key, name);
  if (!cell) cell = &key->values.emplace_back(RegistryValueCell{std::u16string(name), type, {}});
  cell->type = type;
  cell->data = std::move(data);
  Touch(*key);
}

bool RegistryKeyExists(HKEY root, std::u16string_view path) {
  std::lock_guard lock(RegistryMutex());
  return Find(root, path) != nullptr;
}

std::optional<RegistryValue> ReadRegistryValue(HKEY root, std::u16string_view path,
                                               std::u16string_view name) {
  std::lock_guard lock(RegistryMutex());
  KeyPtr key = Find(root, path);
  const RegistryValueCell* cell = key ? FindValue(*key, name) : nullptr;
  if (!cell) return std::nullopt;
  return RegistryValue{cell->type, cell->data};
}

std::vector<std::u16string> RegistrySubKeyNames(HKEY root, std::u16string_view path) {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::u16string> names;
  for (const auto& sub : Existing(root, path)->subkeys) names.push_back(sub->name);
  return names;
}

std::vector<std::u16string> RegistryValueNames(HKEY root, std::u16string_view path) {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::u16string> names;
  for (const auto& value : Existing(root, path)->values) names.push_back(value.name);
  return names;
}

}  // namespace w32layer
