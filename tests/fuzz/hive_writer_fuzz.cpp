// The hive writer behind the key export, with random trees and values: each tree is
// built in the layer's registry, exported by KPREG_ExportKeyW to a file on a temporary
// drive, and read back by libhivex (the reader of hivexml and hivexregedit). Every key,
// every value's name, type and bytes must come back as the registry holds them.
#include <KPRegistry64.h>
#include <hivex.h>
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "utf8.h"

namespace {

// What a key holds, by UTF-8 name: values as type and bytes, and sub-keys.
struct Node {
  std::map<std::string, std::pair<uint32_t, std::vector<uint8_t>>> values;
  std::map<std::string, Node> keys;
  bool operator==(const Node&) const = default;
};

constexpr std::u16string_view kExported = u"Software\\Hive";
const char16_t kNameUnits[] = u"abcXYZ019 ._-~\u00E9\u00DF\u00FF\u0100\u03A9\u3042\uFF21";
constexpr DWORD kTypes[] = {REG_NONE,  REG_SZ,       REG_EXPAND_SZ, REG_BINARY, REG_DWORD,
                            REG_LINK,  REG_MULTI_SZ, 11 /* QWORD */, 0xFFFF0001};

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8<char16_t>(text); }

std::u16string TakeName(FuzzInput& in, bool key) {
  const uint8_t length = in.Byte();
  // Now and then a name of the longest length a key name may have.
  const std::size_t n = length == 0xFF && key ? 255 : length % 12 + (key ? 1 : 0);
  std::u16string name;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = in.Byte();
    name += b >= 0xFC && !key ? u'\\' : kNameUnits[b % (std::size(kNameUnits) - 1)];
  }
  return name;
}

// Data of any length up to a few big-data segments, cycled from the input's bytes.
std::vector<uint8_t> TakeData(FuzzInput& in) {
  const uint16_t code = in.Unit();
  const std::size_t size = code & 0x8000 ? (code & 0x7FFF) * 2 % 40000 : code % 64;
  const std::vector<uint8_t> seed = in.Bytes(16);
  std::vector<uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = seed.empty() ? static_cast<uint8_t>(i) : static_cast<uint8_t>(seed[i % seed.size()] + i / seed.size());
  return data;
}

// The tree as the layer's registry holds it.
Node FromRegistry(const std::u16string& path) {
  Node node;
  for (const std::u16string& name : w32layer::RegistryValueNames(HKEY_CURRENT_USER, path)) {
    auto value = w32layer::ReadRegistryValue(HKEY_CURRENT_USER, path, name);
    Check(value.has_value(), "a listed value cannot be read");
    node.values[Utf8(name)] = {value->type, value->data};
  }
  for (const std::u16string& name : w32layer::RegistrySubKeyNames(HKEY_CURRENT_USER, path))
    node.keys[Utf8(name)] = FromRegistry(path + u"\\" + name);
  return node;
}

// The tree as libhivex reads it from the file.
Node FromHive(hive_h* hive, hive_node_h at) {
  Node node;
  std::unique_ptr<hive_value_h, decltype(&free)> values(hivex_node_values(hive, at), free);
  Check(values != nullptr, "hivex cannot list the values of a key");
  for (hive_value_h* v = values.get(); *v; ++v) {
    std::unique_ptr<char, decltype(&free)> name(hivex_value_key(hive, *v), free);
    // Types beyond those the enumeration names are read as the number they are.
    uint32_t type = 0;
    static_assert(sizeof(hive_type) == sizeof type);
    size_t length = 0;
    std::unique_ptr<char, decltype(&free)> bytes(
        hivex_value_value(hive, *v, reinterpret_cast<hive_type*>(&type), &length), free);
    Check(name && bytes, "hivex cannot read a value");
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.get());
    node.values[name.get()] = {type, std::vector<uint8_t>(begin, begin + length)};
  }
  std::unique_ptr<hive_node_h, decltype(&free)> children(hivex_node_children(hive, at), free);
  Check(children != nullptr, "hivex cannot list the sub-keys of a key");
  for (hive_node_h* child = children.get(); *child; ++child) {
    std::unique_ptr<char, decltype(&free)> name(hivex_node_name(hive, *child), free);
    Check(name != nullptr, "hivex cannot read a key's name");
    node.keys[name.get()] = FromHive(hive, *child);
  }
  return node;
}

std::string Describe(const Node& node, const std::string& indent = "") {
  std::string out;
  for (const auto& [name, value] : node.values)
    out += indent + "\"" + name + "\" type " + std::to_string(value.first) + ", " +
           std::to_string(value.second.size()) + " bytes\n";
  for (const auto& [name, key] : node.keys) out += indent + "[" + name + "]\n" + Describe(key, indent + "  ");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  w32layer::ResetRegistry();
  w32layer::TemporaryDrive drive('C');
  w32layer::CreateRegistryKey(HKEY_CURRENT_USER, kExported);
  FuzzInput in(data, size);
  std::vector<std::u16string> path{std::u16string(kExported)};
  for (int op = 0; op < 200 && !in.Empty(); ++op) {
    const uint8_t choice = in.Byte();
    try {
      if (choice % 4 == 0 && path.size() < 10) {
        const std::u16string key = path.back() + u"\\" + TakeName(in, true);
        w32layer::CreateRegistryKey(HKEY_CURRENT_USER, key);
        path.push_back(key);
      } else if (choice % 4 == 1) {
        if (path.size() > 1) path.pop_back();
      } else {
        const std::u16string name = TakeName(in, false);
        const uint8_t t = in.Byte();
        const DWORD type = t < 0xF0 ? kTypes[t % std::size(kTypes)] : in.Word();
        w32layer::WriteRegistryValue(HKEY_CURRENT_USER, path.back(), name, type, TakeData(in));
      }
    } catch (const std::invalid_argument&) {
      // A name the registry does not take (a trailing space, among others): no change.
    }
  }
  const Node expected = FromRegistry(std::u16string(kExported));

  HKEY key = nullptr;
  Check(RegOpenKeyExW(HKEY_CURRENT_USER, kExported.data(), 0, KEY_READ, &key) == ERROR_SUCCESS, "open the key");
  const LONG saved = KPREG_ExportKeyW(key, u"C:\\tree.hiv", nullptr);
  RegCloseKey(key);
  Check(saved == ERROR_SUCCESS, "the export fails with " + std::to_string(saved) + " for\n" + Describe(expected));

  hive_h* hive = hivex_open(drive.HostPath("tree.hiv").c_str(), 0);
  Check(hive != nullptr, "hivex cannot open the hive of\n" + Describe(expected));
  const Node read = FromHive(hive, hivex_root(hive));
  hivex_close(hive);
  Check(read == expected, "the hive reads back otherwise:\nwritten\n" + Describe(expected) + "read\n" + Describe(read));
  return 0;
}
