#include "key_names.h"

#include <cstring>
#include <vector>

#include "ntdll_procedures.h"
#include "path_text.h"

namespace KPWinRegistry {
namespace {

using NameView = std::basic_string_view<WCHAR>;

constexpr ULONG kKeyNameInformation = 3;
constexpr LONG kStatusSuccess = 0;
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);

// Room for the name's length and 250 characters at first; the system says what it needs.
constexpr ULONG kFirstBytes = 504;
// More than the deepest key of the longest names needs (512 levels of 255 characters):
// a larger need is no key name, and the name is not read.
constexpr ULONG kMostBytes = 1u << 20;
// A name that grows between two reads (a key renamed meanwhile) is read again, this often.
constexpr int kReads = 4;

// Kernel handles are multiples of four, and the kernel ignores their two lowest bits. The
// system marks a key of another computer by setting the lowest one: the kernel would read
// the name of whatever local object the rest of the value names.
bool IsTaggedRemote(HKEY key) { return (reinterpret_cast<ULONG_PTR>(key) & 1) != 0; }

// The units of a KEY_NAME_INFORMATION the system filled: a ULONG byte length, then the
// name, not terminated. Nothing when the length is odd or reaches beyond the block.
std::optional<KeyName> NameIn(const std::vector<BYTE>& block) {
  ULONG name_bytes = 0;
  std::memcpy(&name_bytes, block.data(), sizeof name_bytes);
  if (name_bytes % sizeof(WCHAR) != 0 || name_bytes > block.size() - sizeof(ULONG)) return std::nullopt;
  KeyName name(name_bytes / sizeof(WCHAR), WCHAR{0});
  std::memcpy(name.data(), block.data() + sizeof(ULONG), name_bytes);
  return name;
}

// Keys inside a hive that no deletion may empty, nor any key above them: what
// HKEY_CLASSES_ROOT stands for (the machine's classes and the user's), the 32-bit view
// of the machine's classes under both of its names (one is a link to the other), and
// what HKEY_CURRENT_CONFIG stands for, also as reached through the link CurrentControlSet.
// A component ending in "*" matches every name that begins with the rest: "*" a user's
// SID, "ControlSet*" the numbered control sets.
const WCHAR* const kKeysInsideAHive[] = {
    KPW("\\REGISTRY\\MACHINE\\SOFTWARE\\Classes"),
    KPW("\\REGISTRY\\MACHINE\\SOFTWARE\\Classes\\Wow6432Node"),
    KPW("\\REGISTRY\\MACHINE\\SOFTWARE\\Wow6432Node\\Classes"),
    KPW("\\REGISTRY\\USER\\*\\Software\\Classes"),
    KPW("\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"),
    KPW("\\REGISTRY\\MACHINE\\SYSTEM\\ControlSet*\\Hardware Profiles\\Current"),
};

// The hive roots sit at most this deep: \REGISTRY\MACHINE\SOFTWARE, \REGISTRY\USER\<SID>.
constexpr std::size_t kHiveRootComponents = 3;

// The components of a full name, \<name>\<name>...; false for any other form (an empty
// component, a name that does not start with a backslash), which the system never gives.
bool SplitFullName(NameView name, std::vector<NameView>& components) {
  if (name.empty() || name.front() != '\\') return false;
  name.remove_prefix(1);
  while (true) {
    const std::size_t cut = name.find('\\');
    components.push_back(name.substr(0, cut));
    if (components.back().empty()) return false;
    if (cut == NameView::npos) return true;
    name.remove_prefix(cut + 1);
  }
}

// Whether every component of `name` matches the one at its place in `pattern`: the
// name is the pattern's key or a key above it.
bool Matches(NameView name, NameView pattern) {
  if (pattern.empty() || pattern.back() != '*') return SameIgnoringCase(name, pattern);
  pattern.remove_suffix(1);
  return StartsIgnoringCase(name, pattern);
}

bool LeadsTo(const std::vector<NameView>& name, const std::vector<NameView>& pattern) {
  for (std::size_t i = 0; i < name.size(); ++i)
    if (!Matches(name[i], pattern[i])) return false;
  return true;
}

}  // namespace

std::optional<KeyName> FullKeyName(HKEY key) {
  if (!key || IsTaggedRemote(key)) return std::nullopt;
  const auto query = FindNtdll<NtQueryKeyFunction>("NtQueryKey");
  if (!query) return std::nullopt;
  std::vector<BYTE> block(kFirstBytes);
  for (int read = 0; read < kReads; ++read) {
    const auto bytes = static_cast<ULONG>(block.size());
    ULONG needed = 0;
    const LONG status = query(key, kKeyNameInformation, block.data(), bytes, &needed);
    if (status == kStatusSuccess) return NameIn(block);
    if (status != kStatusBufferOverflow && status != kStatusBufferTooSmall) return std::nullopt;
    if (needed <= bytes || needed > kMostBytes) return std::nullopt;
    block.resize(needed);
  }
  return std::nullopt;
}

bool IsNeverEmptied(NameView name) {
  std::vector<NameView> components;
  if (!SplitFullName(name, components)) return true;
  if (components.size() <= kHiveRootComponents || !SameIgnoringCase(components[0], KPW("REGISTRY"))) return true;
  for (const WCHAR* key : kKeysInsideAHive) {
    std::vector<NameView> protected_key;
    SplitFullName(key, protected_key);
    if (components.size() <= protected_key.size() && LeadsTo(components, protected_key)) return true;
  }
  return false;
}

}  // namespace KPWinRegistry
