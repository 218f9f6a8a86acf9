// What the registry calls share: the in-memory tree of each root, key paths and names,
// the access rights of keys and handles, and the table of open handles.
//
// Everything below that touches the tree or the handle table expects the caller to hold
// RegistryMutex() for the whole call, so that every call sees one consistent registry.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <w32layer/registry.h>

#include "internal.h"

namespace w32layer::detail {

struct RegistryValueCell {
  std::u16string name;  // spelling of the first write; empty: the default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct KeyNode {
  std::u16string name;  // spelling given at creation; a root's canonical name
  std::u16string class_name;
  int root = 0;
  bool is_volatile = false;
  bool deleted = false;  // open handles to it fail with ERROR_KEY_DELETED
  bool is_link = false;  // created with REG_OPTION_CREATE_LINK: its SymbolicLinkValue names its target
  std::size_t depth = 0;  // levels below its root
  std::weak_ptr<KeyNode> parent;
  std::vector<std::shared_ptr<KeyNode>> subkeys;  // sorted as enumeration gives them
  std::vector<RegistryValueCell> values;          // in the order first written
  FILETIME last_write{};
};
using KeyPtr = std::shared_ptr<KeyNode>;

std::mutex& RegistryMutex();

// ---- Roots ----

// The modelled predefined keys, in this order.
inline constexpr int kRootCount = 5;
// The 32-bit value of a key that may be predefined (0x80000000 and above), from either
// 64-bit form: sign-extended, as 64-bit Windows defines the keys, or zero-extended, as
// some 64-bit hosts pass them and Windows accepts. Nothing for any other value. Every
// recognition of a predefined key goes through here.
inline std::optional<LONG> PredefinedValue(HKEY key) {
  const auto value = reinterpret_cast<ULONG_PTR>(key);
  const auto high = static_cast<unsigned long long>(value) >> 32;
  const auto low = static_cast<DWORD>(value);
  if ((high != 0 && high != 0xFFFFFFFFULL) || low < 0x80000000u) return std::nullopt;
  return static_cast<LONG>(low);
}
// Index of a modelled predefined key (in either form), or nothing for any other value.
std::optional<int> RootIndexOf(HKEY key);
HKEY RootHandle(int root);
const char* RootName(int root);
// The full name of the key the root stands for (\REGISTRY\MACHINE, ...).
std::u16string_view RootSystemName(int root);
KeyPtr RootNode(int root);
// Replaces every root by a fresh one, as a system starts: HKEY_LOCAL_MACHINE with empty
// SOFTWARE and SYSTEM, HKEY_USERS with an empty .DEFAULT, the others empty; everything
// below the old roots counts as deleted.
void ClearRegistryTree();

// ---- Names and paths ----

bool SameName(std::u16string_view a, std::u16string_view b);
KeyPtr FindSubKey(const KeyNode& key, std::u16string_view name);
// Adds a new sub-key at its place in the enumeration order.
KeyPtr AddSubKey(const KeyPtr& parent, std::u16string_view name);
// Removes a key from its parent; it and everything below it count as deleted.
void UnlinkKey(const KeyPtr& key);
// Removes a key from its parent's sub-keys alone, and touches the parent.
void DetachSubKey(KeyNode& parent, const KeyNode& key);
// Marks the key and everything below it deleted, without recursion.
void MarkDeleted(KeyNode& key);
RegistryValueCell* FindValue(KeyNode& key, std::u16string_view name);

inline constexpr std::size_t kMaxKeyNameChars = 255;
// Windows documents a key tree as at most 512 levels deep.
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxValueNameChars = 16383;

// The components of a key path, as views into the caller's text. A path of up to
// kInlineParts components, nearly every one, is held without allocating.
class KeyPathParts {
 public:
  static constexpr std::size_t kInlineParts = 16;
  void clear() {
    size_ = 0;
    spilled_.clear();
  }
  void push_back(std::u16string_view part);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::u16string_view* begin() const { return spilled_.empty() ? inline_ : spilled_.data(); }
  const std::u16string_view* end() const { return begin() + size_; }
  std::u16string_view operator[](std::size_t i) const { return begin()[i]; }
  operator std::span<const std::u16string_view>() const { return {begin(), size_}; }

 private:
  std::u16string_view inline_[kInlineParts];
  std::vector<std::u16string_view> spilled_;  // all of them, once there are more
  std::size_t size_ = 0;
};
using KeyPathView = std::span<const std::u16string_view>;

// Splits a relative key path at its backslashes. Null and empty name the key itself;
// trailing backslashes are ignored. Fails with ERROR_BAD_PATHNAME for a leading backslash or
// an empty component, ERROR_INVALID_PARAMETER for a component over 255 characters.
LONG SplitKeyPath(const WCHAR* path, KeyPathParts& components);
// The key reached from `from` along the components, or null when one is missing. Links
// are not followed: this is the tree as it is stored.
KeyPtr WalkPath(KeyPtr from, KeyPathView components);

// ---- Symbolic links (registry_links.cpp) ----

// The value that names a link's target: REG_LINK, the target's full name (see
// SystemName) in UTF-16 without a terminator.
inline constexpr char16_t kLinkValueName[] = u"SymbolicLinkValue";
// Replaces a link by the key it leads to, as often as the target is a link itself.
// ERROR_FILE_NOT_FOUND for a link whose target is missing or not named,
// ERROR_CANT_RESOLVE_FILENAME for a chain of links too long (a cycle among them).
LONG FollowLinks(KeyPtr& key);
// The key reached from `from` along the components, following every link on the way,
// and the last component's too unless `follow_last` is false (REG_OPTION_OPEN_LINK).
// ERROR_FILE_NOT_FOUND for a missing key, or FollowLinks's error.
LONG LookUpPath(KeyPtr from, KeyPathView components, bool follow_last, KeyPtr& out);
// The components of a key below its root (empty for the root itself).
std::vector<std::u16string> PathOf(const KeyNode& key);
// The key's full name as Windows forms it below \REGISTRY (see NtQueryKey).
std::u16string SystemName(const KeyNode& key);

// Direct children of HKEY_LOCAL_MACHINE and HKEY_USERS are hives of their own: no call
// creates or deletes them (nor the two roots).
bool IsHiveMount(const KeyNode& key);
bool IsUnderHiveRoot(const KeyNode& parent);

FILETIME FileTimeNow();
void Touch(KeyNode& key);

// ---- Access ----

// Rights that tests have made a key refuse.
REGSAM RefusedRights(const KeyNode& key);
void AddKeyRefusal(int id, int root, std::vector<std::u16string> path, REGSAM refused);
void RemoveKeyRefusal(int id);
// The rights a new handle to the key gets for the desired mask: generic rights mapped,
// MAXIMUM_ALLOWED granting every right the key allows. ERROR_ACCESS_DENIED when the key
// refuses one of the rights asked for, ERROR_INVALID_PARAMETER for both registry views.
LONG GrantAccess(const KeyNode& key, REGSAM desired, REGSAM& granted);

// True for null, the empty name and the local computer's name (with or without two
// leading backslashes, in any case).
bool IsLocalComputerName(const WCHAR* machine);

// ---- Handles ----

struct OpenKey {
  KeyPtr node;
  REGSAM access = 0;
};
// The key of a predefined key or an open handle: ERROR_INVALID_HANDLE for anything
// else, ERROR_KEY_DELETED when the key has been deleted.
LONG ResolveKey(HKEY key, OpenKey& out);
// Like ResolveKey, and ERROR_ACCESS_DENIED unless the handle holds every right in `needed`.
LONG ResolveKeyFor(HKEY key, REGSAM needed, OpenKey& out);
// The existing key that `subKey` names below the key of `key` (null or empty: that key
// itself), whatever rights the handle holds, links followed as LookUpPath does:
// ResolveKey's, SplitKeyPath's or LookUpPath's error.
LONG FindKeyBelow(HKEY key, const WCHAR* subKey, KeyPtr& target, bool follow_last = true);
// A new counted handle; nothing when no handle value is left.
HKEY AddKeyHandle(KeyPtr node, REGSAM access);
// Closes an open handle (not a predefined key); false when it is none.
bool RemoveKeyHandle(HANDLE handle);

// Any of the predefined keys, modelled or not.
bool IsPredefinedKey(HKEY key);

// Registry calls report an injected fault as their result; an injected 0 becomes
// ERROR_INVALID_FUNCTION so that the call still fails.
LONG RegistryFault(DWORD fault);

// Runs the body of a registry call. The calls let no exception out: memory running out
// ends the call with ERROR_NOT_ENOUGH_MEMORY.
template <class Body>
LONG RegistryCall(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// A key as the trace shows it: its predefined name, or its handle value in hex.
std::string KeyText(HKEY key);
// An optional output or pointer argument: NULL, or "ptr".
std::string PointerText(const void* pointer);
// An in/out count: NULL, or the number it holds on the way in.
std::string CountText(const DWORD* count);
// The same as trace arguments, formatted only when a trace records the call.
inline auto KeyArg(HKEY key) { return Deferred{[key] { return KeyText(key); }}; }
inline auto PointerArg(const void* pointer) { return Deferred{[pointer] { return PointerText(pointer); }}; }
inline auto CountArg(const DWORD* count) { return Deferred{[count] { return CountText(count); }}; }

}  // namespace w32layer::detail
