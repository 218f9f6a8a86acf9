// The registry's trees, names and paths, access rights and handle table.
#include <algorithm>
#include <array>
#include <ctime>
#include <map>

#include "registry_internal.h"
#include "regf_names.h"
#include "token_internal.h"

namespace w32layer::detail {
namespace {

struct RootInfo {
  LONG value;  // the predefined key's 32-bit value
  const char* name;
  // The full name of the key the root stands for, as NtQueryKey gives it. Each one has
  // as many components as on Windows: the hive roots \REGISTRY\MACHINE, \REGISTRY\USER
  // and the user's \REGISTRY\USER\<SID> at most three, the keys that
  // HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG stand for, inside a hive, more.
  const char16_t* system_name = nullptr;
};
// The order defines the root indices.
constexpr RootInfo kRoots[kRootCount] = {
    {static_cast<LONG>(0x80000000), "HKEY_CLASSES_ROOT", u"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes"},
    {static_cast<LONG>(0x80000001), "HKEY_CURRENT_USER",
     u"\\REGISTRY\\USER\\S-1-5-21-1111111111-2222222222-3333333333-1001"},
    {static_cast<LONG>(0x80000002), "HKEY_LOCAL_MACHINE", u"\\REGISTRY\\MACHINE"},
    {static_cast<LONG>(0x80000003), "HKEY_USERS", u"\\REGISTRY\\USER"},
    {static_cast<LONG>(0x80000005), "HKEY_CURRENT_CONFIG",
     u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
};
constexpr int kLocalMachine = 2, kUsers = 3;

// Predefined keys that exist on Windows but are not modelled here: named in the trace,
// refused as invalid handles by every call.
constexpr RootInfo kOtherPredefined[] = {
    {static_cast<LONG>(0x80000004), "HKEY_PERFORMANCE_DATA"},
    {static_cast<LONG>(0x80000006), "HKEY_DYN_DATA"},
    {static_cast<LONG>(0x80000007), "HKEY_CURRENT_USER_LOCAL_SETTINGS"},
    {static_cast<LONG>(0x80000050), "HKEY_PERFORMANCE_TEXT"},
    {static_cast<LONG>(0x80000060), "HKEY_PERFORMANCE_NLSTEXT"},
};

struct Refusal {
  int id;
  int root;
  std::vector<std::u16string> path;
  REGSAM refused;
};

using HandleTable = std::map<ULONG_PTR, OpenKey>;
struct Registry {
  KeyPtr roots[kRootCount];
  HandleTable handles;
  // Entries of closed handles, kept for the next opens: a walk that opens and closes a
  // handle per key then allocates none.
  std::vector<HandleTable::node_type> spare_handles;
  std::vector<Refusal> refusals;
};
constexpr std::size_t kMostSpareHandles = 64;
Registry& State() {
  static Registry& registry = *new Registry();  // never destroyed: see internal.h
  return registry;
}

// The hives that Windows mounts directly below HKEY_LOCAL_MACHINE and HKEY_USERS, which
// every system has: they start there, empty, and no call creates or deletes them.
struct HiveMount {
  int root;
  const char16_t* name;
};
constexpr HiveMount kHiveMounts[] = {
    {kLocalMachine, u"SOFTWARE"},
    {kLocalMachine, u"SYSTEM"},
    {kUsers, u".DEFAULT"},
};

KeyPtr NewRoot(int root) {
  auto node = std::make_shared<KeyNode>();
  const char* name = kRoots[root].name;
  node->name.assign(name, name + std::char_traits<char>::length(name));
  node->root = root;
  node->last_write = FileTimeNow();
  for (const HiveMount& mount : kHiveMounts)
    if (mount.root == root) AddSubKey(node, mount.name);
  return node;
}

int CompareKeyNames(std::u16string_view a, std::u16string_view b) {
  return regf::detail::CompareNames(a, b);
}

}  // namespace

std::mutex& RegistryMutex() {
  static std::mutex& mutex = *new std::mutex();  // never destroyed: see internal.h
  return mutex;
}

// ---- Roots ----

std::optional<int> RootIndexOf(HKEY key) {
  // The modelled keys' values lie in 0x80000000..0x80000007: their index by offset there.
  static constexpr auto kIndexByOffset = [] {
    std::array<signed char, 8> index{-1, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < kRootCount; ++i) index[static_cast<DWORD>(kRoots[i].value) - 0x80000000u] = static_cast<signed char>(i);
    return index;
  }();
  const auto value = PredefinedValue(key);
  if (!value) return std::nullopt;
  const DWORD offset = static_cast<DWORD>(*value) - 0x80000000u;
  if (offset >= kIndexByOffset.size() || kIndexByOffset[offset] < 0) return std::nullopt;
  return kIndexByOffset[offset];
}

HKEY RootHandle(int root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(kRoots[root].value)));
}

const char* RootName(int root) { return kRoots[root].name; }

std::u16string_view RootSystemName(int root) { return kRoots[root].system_name; }

std::u16string SystemName(const KeyNode& key) {
  std::u16string name = kRoots[key.root].system_name;
  for (const std::u16string& part : PathOf(key)) {
    name += u'\\';
    name += part;
  }
  return name;
}

KeyPtr RootNode(int root) {
  KeyPtr& node = State().roots[root];
  if (!node) node = NewRoot(root);
  return node;
}

void ClearRegistryTree() {
  for (auto& root : State().roots) {
    if (root) MarkDeleted(*root);
    root.reset();
  }
}

// ---- Names and paths ----

bool SameName(std::u16string_view a, std::u16string_view b) { return CompareKeyNames(a, b) == 0; }

namespace {

// Where a name stands, or would stand, among a key's sub-keys.
std::vector<KeyPtr>::const_iterator PlaceOf(const KeyNode& key, std::u16string_view name) {
  return std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                          [](const KeyPtr& sub, std::u16string_view n) { return CompareKeyNames(sub->name, n) < 0; });
}

}  // namespace

KeyPtr FindSubKey(const KeyNode& key, std::u16string_view name) {
  // One comparison a step, its sign choosing the half and its zero ending the search.
  std::size_t low = 0, high = key.subkeys.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = CompareKeyNames(key.subkeys[middle]->name, name);
    if (order == 0) return key.subkeys[middle];
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

KeyPtr AddSubKey(const KeyPtr& parent, std::u16string_view name) {
  auto node = std::make_shared<KeyNode>();
  node->name = name;
  node->root = parent->root;
  node->depth = parent->depth + 1;
  node->parent = parent;
  node->last_write = FileTimeNow();
  parent->subkeys.insert(PlaceOf(*parent, name), node);
  Touch(*parent);
  return node;
}

void MarkDeleted(KeyNode& key) {
  key.deleted = true;
  if (key.subkeys.empty()) return;  // a leaf, as nearly every deleted key is
  std::vector<KeyNode*> pending{&key};
  while (!pending.empty()) {
    KeyNode* at = pending.back();
    pending.pop_back();
    at->deleted = true;
    for (auto& sub : at->subkeys) pending.push_back(sub.get());
  }
}

void DetachSubKey(KeyNode& parent, const KeyNode& key) {
  // The last sub-key, which a walk that deletes from the end removes, goes at once; any
  // other is found by search (sub-keys are sorted and no two share a name).
  auto& subkeys = parent.subkeys;
  if (!subkeys.empty() && subkeys.back().get() == &key) {
    subkeys.pop_back();
  } else {
    auto it = PlaceOf(parent, key.name);
    if (it != subkeys.end() && it->get() == &key) subkeys.erase(it);
  }
  Touch(parent);
}

void UnlinkKey(const KeyPtr& key) {
  if (KeyPtr parent = key->parent.lock()) DetachSubKey(*parent, *key);
  MarkDeleted(*key);
}

RegistryValueCell* FindValue(KeyNode& key, std::u16string_view name) {
  for (auto& value : key.values)
    if (SameName(value.name, name)) return &value;
  return nullptr;
}

void KeyPathParts::push_back(std::u16string_view part) {
  if (spilled_.empty() && size_ < kInlineParts) {
    inline_[size_++] = part;
    return;
  }
  if (spilled_.empty()) spilled_.assign(inline_, inline_ + size_);
  spilled_.push_back(part);
  ++size_;
}

LONG SplitKeyPath(const WCHAR* path, KeyPathParts& components) {
  components.clear();
  if (!path || !*path) return ERROR_SUCCESS;
  std::u16string_view rest(path);
  if (rest.front() == u'\\') return ERROR_BAD_PATHNAME;
  // Windows ignores trailing backslashes, however many.
  while (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  while (true) {
    const auto cut = rest.find(u'\\');
    const auto part = rest.substr(0, cut);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
    components.push_back(part);
    if (cut == std::u16string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(cut + 1);
  }
}

KeyPtr WalkPath(KeyPtr from, KeyPathView components) {
  for (auto part : components) {
    if (!from) break;
    from = FindSubKey(*from, part);
  }
  return from;
}

std::vector<std::u16string> PathOf(const KeyNode& key) {
  std::vector<std::u16string> path;
  const KeyNode* at = &key;
  KeyPtr keep;  // holds each parent while it is looked at
  while ((keep = at->parent.lock())) {
    path.push_back(at->name);
    at = keep.get();
  }
  std::reverse(path.begin(), path.end());
  return path;
}

bool IsUnderHiveRoot(const KeyNode& parent) {
  return parent.parent.expired() && (parent.root == kLocalMachine || parent.root == kUsers);
}

bool IsHiveMount(const KeyNode& key) {
  if (key.root != kLocalMachine && key.root != kUsers) return false;
  const KeyPtr parent = key.parent.lock();
  return !parent || parent->parent.expired();
}

FILETIME FileTimeNow() {
  // The clock of the last timer tick, as Windows stamps keys with the time of its last
  // tick: far cheaper than a precise reading, and as fine as Windows' own.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  // 100-nanosecond intervals since 1601-01-01.
  const auto ticks = static_cast<unsigned long long>(now.tv_sec) * 10000000ULL +
                     static_cast<unsigned long long>(now.tv_nsec) / 100 + 116444736000000000ULL;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void Touch(KeyNode& key) { key.last_write = FileTimeNow(); }

// ---- Access ----

REGSAM RefusedRights(const KeyNode& key) {
  REGSAM refused = 0;
  const auto& refusals = State().refusals;
  if (refusals.empty()) return 0;
  const auto path = PathOf(key);
  for (const auto& r : refusals) {
    if (r.root != key.root || r.path.size() != path.size()) continue;
    if (std::equal(path.begin(), path.end(), r.path.begin(),
                   [](const auto& a, const auto& b) { return SameName(a, b); }))
      refused |= r.refused;
  }
  return refused;
}

void AddKeyRefusal(int id, int root, std::vector<std::u16string> path, REGSAM refused) {
  State().refusals.push_back({id, root, std::move(path), refused});
}

void RemoveKeyRefusal(int id) {
  std::erase_if(State().refusals, [id](const Refusal& r) { return r.id == id; });
}

LONG GrantAccess(const KeyNode& key, REGSAM desired, REGSAM& granted) {
  if ((desired & KEY_WOW64_RES) == KEY_WOW64_RES) return ERROR_INVALID_PARAMETER;
  REGSAM wanted = desired & ~(KEY_WOW64_RES | MAXIMUM_ALLOWED | GENERIC_READ | GENERIC_WRITE |
                              GENERIC_EXECUTE | GENERIC_ALL);
  if (desired & GENERIC_READ) wanted |= KEY_READ;
  if (desired & GENERIC_WRITE) wanted |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) wanted |= KEY_EXECUTE;
  if (desired & GENERIC_ALL) wanted |= KEY_ALL_ACCESS;
  const REGSAM refused = RefusedRights(key);
  if (wanted & refused) return ERROR_ACCESS_DENIED;
  granted = wanted;
  if (desired & MAXIMUM_ALLOWED) granted |= KEY_ALL_ACCESS & ~refused;
  return ERROR_SUCCESS;
}

// ---- Handles ----

LONG ResolveKey(HKEY key, OpenKey& out) {
  if (auto root = RootIndexOf(key)) {
    // A predefined key has every right its key allows.
    KeyPtr node = RootNode(*root);
    out = {node, static_cast<REGSAM>(KEY_ALL_ACCESS) & ~RefusedRights(*node)};
    return ERROR_SUCCESS;
  }
  auto& handles = State().handles;
  auto it = handles.find(reinterpret_cast<ULONG_PTR>(key));
  if (it == handles.end()) return ERROR_INVALID_HANDLE;
  if (it->second.node->deleted) return ERROR_KEY_DELETED;
  out = it->second;
  return ERROR_SUCCESS;
}

LONG ResolveKeyFor(HKEY key, REGSAM needed, OpenKey& out) {
  if (RootIndexOf(key)) {
    ResolveKey(key, out);
    return (out.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  const auto& handles = State().handles;
  const auto it = handles.find(reinterpret_cast<ULONG_PTR>(key));
  if (it == handles.end()) return ERROR_INVALID_HANDLE;
  // A handle's rights are checked when the system takes the handle, before it looks at
  // the key: one without the right gets 5 also for a key deleted meanwhile.
  if ((it->second.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (it->second.node->deleted) return ERROR_KEY_DELETED;
  out = it->second;
  return ERROR_SUCCESS;
}

LONG FindKeyBelow(HKEY key, const WCHAR* subKey, KeyPtr& target, bool follow_last) {
  OpenKey from;
  if (LONG error = ResolveKey(key, from)) return error;
  KeyPathParts path;
  if (LONG error = SplitKeyPath(subKey, path)) return error;
  return LookUpPath(from.node, path, follow_last, target);
}

HKEY AddKeyHandle(KeyPtr node, REGSAM access) {
  HANDLE value = NewHandleValue();
  if (!value) return nullptr;
  Registry& registry = State();
  const auto number = reinterpret_cast<ULONG_PTR>(value);
  if (registry.spare_handles.empty()) {
    registry.handles.emplace(number, OpenKey{std::move(node), access});
  } else {
    HandleTable::node_type entry = std::move(registry.spare_handles.back());
    registry.spare_handles.pop_back();
    entry.key() = number;
    entry.mapped() = OpenKey{std::move(node), access};
    registry.handles.insert(std::move(entry));
  }
  Adjust(Resource::RegistryKey, +1);
  return static_cast<HKEY>(value);
}

bool RemoveKeyHandle(HANDLE handle) {
  Registry& registry = State();
  HandleTable::node_type entry = registry.handles.extract(reinterpret_cast<ULONG_PTR>(handle));
  if (!entry) return false;
  entry.mapped() = OpenKey{};  // the key goes now, not when the entry is used again
  if (registry.spare_handles.size() < kMostSpareHandles) registry.spare_handles.push_back(std::move(entry));
  Adjust(Resource::RegistryKey, -1);
  return true;
}

bool IsPredefinedKey(HKEY key) {
  if (RootIndexOf(key)) return true;
  const auto value = PredefinedValue(key);
  return value && std::any_of(std::begin(kOtherPredefined), std::end(kOtherPredefined),
                              [&](const RootInfo& other) { return *value == other.value; });
}

LONG RegistryFault(DWORD fault) {
  return fault ? static_cast<LONG>(fault) : ERROR_INVALID_FUNCTION;
}

std::string KeyText(HKEY key) {
  if (auto root = RootIndexOf(key)) return RootName(*root);
  if (const auto value = PredefinedValue(key))
    for (const auto& other : kOtherPredefined)
      if (*value == other.value) return other.name;
  if (!key) return "NULL";
  return Arg(Hex{reinterpret_cast<ULONG_PTR>(key)});
}

std::string PointerText(const void* pointer) { return pointer ? "ptr" : "NULL"; }

std::string CountText(const DWORD* count) { return count ? std::to_string(*count) : "NULL"; }

}  // namespace w32layer::detail
