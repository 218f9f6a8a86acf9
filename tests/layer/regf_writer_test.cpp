// Hives written by the layer, read back two ways: by hivexregedit, an independent reader
// that shows what any consumer of the file sees, and by a small walker of the format
// here, for what that reader passes over (checksum, layout of bins and cells, sub-key
// order and hashes, data storage, the security cell).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../platform/layer/src/kernel/internal.h"
#include "../../platform/layer/src/hive/regf_writer.h"

namespace {

using w32layer::detail::Utf8;
using w32layer::regf::Key;
using w32layer::regf::Value;
using w32layer::regf::WriteHive;

constexpr DWORD kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7;

std::vector<BYTE> Utf16z(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t unit : text) bytes.insert(bytes.end(), {BYTE(unit & 0xFF), BYTE(unit >> 8)});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::vector<BYTE> MultiSz(std::initializer_list<std::u16string_view> items) {
  std::vector<BYTE> bytes;
  for (auto item : items) {
    auto one = Utf16z(item);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::vector<BYTE> Dword(uint32_t v) {
  return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}

// No two neighbouring bytes or segments alike, so a slip of the split shows.
std::vector<BYTE> Pattern(size_t size) {
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>((i * 7 + i / 251) % 251);
  return bytes;
}

uint64_t FileTimeNow() {
  using namespace std::chrono;
  return 116444736000000000ULL +
         static_cast<uint64_t>(
             duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()) /
             100;
}

// Keys by path (root ""), each with its values by name: type and data. Names in UTF-8.
using Values = std::map<std::string, std::pair<DWORD, std::vector<BYTE>>>;
using Tree = std::map<std::string, Values>;

void Flatten(const Key& key, const std::string& path, Tree& out) {
  Values& values = out[path];
  for (const Value& v : key.values) values[Utf8(v.name)] = {v.type, v.data};
  for (const Key& sub : key.subkeys)
    Flatten(sub, path.empty() ? Utf8(sub.name) : path + "\\" + Utf8(sub.name), out);
}

class TempFile {
 public:
  explicit TempFile(const std::vector<BYTE>& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "regf_XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs hivexregedit on the hive and parses its .reg text. Its output is made UTF-8
// throughout (otherwise Perl prints Latin-1 characters as single bytes).
Tree ExportWithHivex(const std::vector<BYTE>& hive) {
  TempFile file(hive);
  const std::string command =
      "PERL_UNICODE=SO hivexregedit --export '" + file.Path() + "' '\\'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run hivexregedit");
  std::string text;
  std::array<char, 65536> chunk;
  while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) text.append(chunk.data(), n);
  const int status = pclose(pipe);
  if (WEXITSTATUS(status) == 127)
    throw std::runtime_error("hivexregedit is not installed (Debian package libwin-hivex-perl)");
  if (status != 0) throw std::runtime_error("hivexregedit failed (its messages are above)");

  Tree tree;
  Values* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  if (line != "Windows Registry Editor Version 5.00")
    throw std::runtime_error("unexpected export: " + text);
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line[1] != '\\' || line.back() != ']')
        throw std::runtime_error("bad key line " + line);
      current = &tree[line.substr(2, line.size() - 3)];
      continue;
    }
    if (!current) throw std::runtime_error("value outside a key: " + line);
    size_t at = 0;
    std::string name;
    if (line[0] == '@') {
      at = 1;
    } else if (line[0] == '"') {
      for (at = 1; at < line.size() && line[at] != '"'; ++at)
        name += line[at] == '\\' ? line[++at] : line[at];
      ++at;
    }
    if (at >= line.size() || line[at] != '=') throw std::runtime_error("bad value line " + line);
    const std::string data = line.substr(at + 1);
    std::pair<DWORD, std::vector<BYTE>> value;
    size_t bytes_at;
    if (data.rfind("dword:", 0) == 0) {
      value = {kDword, Dword(static_cast<uint32_t>(std::stoul(data.substr(6), nullptr, 16)))};
      bytes_at = data.size();
    } else if (data.rfind("hex(", 0) == 0) {
      const size_t close = data.find("):");
      value.first = static_cast<DWORD>(std::stoul(data.substr(4, close - 4), nullptr, 16));
      bytes_at = close + 2;
    } else {
      throw std::runtime_error("unknown data form " + line.substr(0, 80));
    }
    for (size_t i = bytes_at; i + 1 < data.size(); i += 3)
      value.second.push_back(static_cast<BYTE>(std::stoul(data.substr(i, 2), nullptr, 16)));
    (*current)[name] = value;
  }
  return tree;
}

void ExpectSameTree(const Tree& expected, const Tree& actual) {
  std::set<std::string> expected_keys, actual_keys;
  for (const auto& [path, values] : expected) expected_keys.insert(path);
  for (const auto& [path, values] : actual) actual_keys.insert(path);
  EXPECT_EQ(expected_keys, actual_keys);
  for (const auto& [path, values] : expected) {
    SCOPED_TRACE("key \\" + path);
    auto found = actual.find(path);
    if (found == actual.end()) continue;
    std::set<std::string> expected_names, actual_names;
    for (const auto& [name, value] : values) expected_names.insert(name);
    for (const auto& [name, value] : found->second) actual_names.insert(name);
    EXPECT_EQ(expected_names, actual_names);
    for (const auto& [name, value] : values) {
      auto got = found->second.find(name);
      if (got == found->second.end()) continue;
      EXPECT_EQ(value.first, got->second.first) << "type of \"" << name << '"';
      EXPECT_TRUE(value.second == got->second.second)
          << "data of \"" << name << "\": " << value.second.size() << " bytes written, "
          << got->second.second.size() << " read";
    }
  }
}

// A walker of the hive format, independent of the writer. Any fault it meets throws.
class HiveWalker {
 public:
  struct Node {
    uint32_t offset = 0;
    std::u16string name;
    uint16_t flags = 0;
    uint32_t parent = 0, security = 0, max_subkey_name = 0, max_value_name = 0, max_value_data = 0;
    std::vector<uint32_t> children;  // in list order
    std::vector<uint32_t> hashes;
    std::vector<uint32_t> values;
  };

  explicit HiveWalker(const std::vector<BYTE>& file) : file_(file) {
    Require(file.size() >= 4096 && U32(40) == file.size() - 4096,
            "hive bins size matches the file");
    // Bins follow each other from offset 0; cells tile each bin exactly.
    for (size_t bin = 0; bin < U32(40);) {
      const uint32_t size = U32(4096 + bin + 8);
      Require(Sig(4096 + bin, "hbin") && U32(4096 + bin + 4) == bin, "bin header");
      Require(size >= 4096 && size % 4096 == 0 && bin + size <= U32(40), "bin size");
      for (size_t cell = bin + 32; cell < bin + size;) {
        const int32_t raw = static_cast<int32_t>(U32(4096 + cell));
        const uint32_t length = raw < 0 ? -raw : raw;
        Require(length >= 8 && length % 8 == 0 && cell + length <= bin + size, "cell size");
        if (raw < 0) cells_[static_cast<uint32_t>(cell)] = length - 4;
        cell += length;
      }
      bin += size;
    }
  }

  uint32_t Root() const { return U32(36); }

  Node ReadNode(uint32_t offset) const {
    const size_t at = Cell(offset, 76);
    Require(Sig(at, "nk"), "key node signature");
    Node node;
    node.offset = offset;
    node.flags = U16(at + 2);
    node.parent = U32(at + 16);
    node.security = U32(at + 44);
    node.max_subkey_name = U32(at + 52);
    node.max_value_name = U32(at + 60);
    node.max_value_data = U32(at + 64);
    node.name = Name(at + 76, U16(at + 72), node.flags & 0x20);
    Require(Cell(offset, 76 + U16(at + 72)) == at, "key name inside its cell");
    const uint32_t subkeys = U32(at + 20), list = U32(at + 28);
    if (subkeys) ReadSubkeyList(list, node, true);
    Require(node.children.size() == subkeys, "sub-key count matches the lists");
    const uint32_t values = U32(at + 36);
    if (values) {
      const size_t list_at = Cell(U32(at + 40), 4 * values);
      for (uint32_t i = 0; i < values; ++i) node.values.push_back(U32(list_at + 4 * i));
    }
    return node;
  }

  // Checks how a value's data is kept: up to 4 bytes in the value node, more than
  // 16344 in segments of a big-data record, the rest in one cell. Returns its name.
  std::u16string CheckValueStorage(uint32_t offset) const {
    const size_t at = Cell(offset, 20);
    Require(Sig(at, "vk"), "value node signature");
    const uint32_t raw = U32(at + 4), size = raw & 0x7FFFFFFF;
    if (size <= 4) {
      Require(raw & 0x80000000, "small data kept in the value node");
    } else if (size <= 16344) {
      Require(!(raw & 0x80000000), "data in a cell");
      Cell(U32(at + 8), size);
    } else {
      const size_t db = Cell(U32(at + 8), 8);
      const uint16_t segments = U16(db + 2);
      Require(Sig(db, "db") && segments == (size + 16343) / 16344, "big-data record");
      const size_t list = Cell(U32(db + 4), 4 * segments);
      for (uint16_t i = 0; i < segments; ++i)
        Cell(U32(list + 4 * i), i + 1 < segments ? 16344 : size - 16344 * i);
    }
    return Name(at + 20, U16(at + 2), U16(at + 16) & 1);
  }

  struct Security {
    uint32_t flink = 0, blink = 0, references = 0;
    uint16_t control = 0;
    std::string owner, group;
    std::vector<std::pair<std::string, uint32_t>> dacl;  // trustee, mask
  };
  Security ReadSecurity(uint32_t offset) const {
    const size_t at = Cell(offset, 20);
    Require(Sig(at, "sk"), "security signature");
    const size_t sd = at + 20;
    Cell(offset, 20 + U32(at + 16));
    Require(file_[sd] == 1, "descriptor revision");
    Security s;
    s.flink = U32(at + 4);
    s.blink = U32(at + 8);
    s.references = U32(at + 12);
    s.control = U16(sd + 2);
    s.owner = SidText(sd + U32(sd + 4));
    s.group = SidText(sd + U32(sd + 8));
    const size_t acl = sd + U32(sd + 16);
    Require(file_[acl] == 2, "ACL revision");
    size_t ace = acl + 8;
    for (uint16_t i = 0; i < U16(acl + 4); ++i) {
      Require(file_[ace] == 0, "access-allowed entry");
      s.dacl.emplace_back(SidText(ace + 8), U32(ace + 4));
      ace += U16(ace + 2);
    }
    Require(ace == acl + U16(acl + 2), "ACL size covers its entries");
    return s;
  }

 private:
  static void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("malformed hive: ") + what);
  }
  uint32_t U32(size_t at) const {
    Require(at + 4 <= file_.size(), "read inside the file");
    return file_[at] | file_[at + 1] << 8 | file_[at + 2] << 16 | uint32_t(file_[at + 3]) << 24;
  }
  uint16_t U16(size_t at) const {
    Require(at + 2 <= file_.size(), "read inside the file");
    return static_cast<uint16_t>(file_[at] | file_[at + 1] << 8);
  }
  bool Sig(size_t at, const char* text) const {
    return at + strlen(text) <= file_.size() && memcmp(&file_[at], text, strlen(text)) == 0;
  }
  // File offset of an allocated cell's payload that holds at least `bytes`.
  size_t Cell(uint32_t offset, size_t bytes) const {
    auto found = cells_.find(offset);
    Require(found != cells_.end(), "offset names an allocated cell");
    Require(found->second >= bytes, "cell large enough");
    return 4096 + size_t{offset} + 4;
  }
  std::u16string Name(size_t at, uint16_t length, bool compressed) const {
    std::u16string name;
    for (size_t i = 0; i < length; i += compressed ? 1 : 2)
      name += compressed ? char16_t(file_[at + i]) : char16_t(U16(at + i));
    return name;
  }
  void ReadSubkeyList(uint32_t offset, Node& node, bool root_allowed) const {
    const size_t at = Cell(offset, 4);
    const uint16_t count = U16(at + 2);
    if (root_allowed && Sig(at, "ri")) {
      Cell(offset, 4 + 4 * count);
      for (uint16_t i = 0; i < count; ++i) ReadSubkeyList(U32(at + 4 + 4 * i), node, false);
      return;
    }
    Require(Sig(at, "lh"), "hash leaf");
    Cell(offset, 4 + 8 * count);
    for (uint16_t i = 0; i < count; ++i) {
      node.children.push_back(U32(at + 4 + 8 * i));
      node.hashes.push_back(U32(at + 8 + 8 * i));
    }
  }
  std::string SidText(size_t at) const {
    std::string text = "S-" + std::to_string(file_[at]) + "-" + std::to_string(file_[at + 7]);
    for (BYTE i = 0; i < file_[at + 1]; ++i) text += "-" + std::to_string(U32(at + 8 + 4 * i));
    return text;
  }

  const std::vector<BYTE>& file_;
  std::map<uint32_t, uint32_t> cells_;  // allocated cells: offset, payload bytes
};

// "k00042" and the like: zero-padded, so that the numeric order is the name order.
std::u16string Numbered(char16_t first, size_t i) {
  std::string digits = std::to_string(i);
  digits.insert(0, 5 - digits.size(), '0');
  return first + std::u16string(digits.begin(), digits.end());
}

uint32_t HashOfUpper(std::u16string_view upper) {
  uint32_t hash = 0;
  for (char16_t unit : upper) hash = hash * 37 + unit;
  return hash;
}

// Nested keys, values of every kind the library saves, the default value, and names
// that sort differently with and without case, in and beyond Latin-1.
Key SampleTree() {
  Key root{u"Sample", {}, {}};
  root.values = {
      {u"", kSz, Utf16z(u"the default")},
      {u"Text", kSz, Utf16z(u"h\u00e9llo \u4e16\u754c")},
      {u"Path", kExpandSz, Utf16z(u"%SystemRoot%\\system32")},
      {u"List", kMultiSz, MultiSz({u"one", u"two", u"three"})},
      {u"Empty", kBinary, {}},
      {u"Bytes", kBinary, {0x00, 0xFF, 0x10}},
      {u"Count", kDword, Dword(0x12345678)},
      {u"Gr\u00f6\u00dfe", kDword, Dword(7)},
      {u"\u540d\u524d", kSz, Utf16z(u"name")},
      {u"Big", kBinary, Pattern(40000)},
  };
  Key alpha{u"Alpha", {{u"Level", kDword, Dword(1)}}, {}};
  alpha.subkeys.push_back({u"Deeper", {}, {{u"Deepest", {{u"Level", kDword, Dword(3)}}, {}}}});
  root.subkeys = {
      {u"beta", {{u"", kSz, Utf16z(u"b")}}, {}},
      alpha,
      {u"caf\u00e9", {}, {}},
      {u"Zed", {}, {}},
      {u"_under", {}, {}},
      {u"\u0416\u0443\u043a", {{u"\u0437\u043d\u0430\u0447", kBinary, {1, 2, 3, 4, 5}}}, {}},
  };
  return root;
}

TEST(RegfWriter, SampleTreeReadsBackWithHivex) {
  const Key root = SampleTree();
  Tree expected;
  Flatten(root, "", expected);
  ExpectSameTree(expected, ExportWithHivex(WriteHive(root)));
}

TEST(RegfWriter, EmptyRootReadsBackWithHivex) {
  for (const std::u16string& name : {std::u16string(u"Empty"), std::u16string()}) {
    SCOPED_TRACE("root named \"" + Utf8(name) + '"');
    const std::vector<BYTE> hive = WriteHive(Key{name, {}, {}});
    EXPECT_EQ(hive.size(), 4096u + 4096u);
    ExpectSameTree(Tree{{"", {}}}, ExportWithHivex(hive));
    HiveWalker walker(hive);
    const auto node = walker.ReadNode(walker.Root());
    EXPECT_EQ(node.name, name);
    EXPECT_TRUE(node.children.empty() && node.values.empty());
  }
}

TEST(RegfWriter, BaseBlock) {
  const uint64_t before = FileTimeNow();
  const std::vector<BYTE> hive = WriteHive(SampleTree());
  const uint64_t after = FileTimeNow();
  ASSERT_GE(hive.size(), 8192u);
  auto u32 = [&](size_t at) {
    return hive[at] | hive[at + 1] << 8 | hive[at + 2] << 16 | uint32_t(hive[at + 3]) << 24;
  };
  auto u64 = [&](size_t at) { return u32(at) | uint64_t(u32(at + 4)) << 32; };
  EXPECT_EQ(0, memcmp(hive.data(), "regf", 4));
  EXPECT_EQ(u32(4), u32(8)) << "sequence numbers";
  EXPECT_GE(u64(12), before);
  EXPECT_LE(u64(12), after + 1);
  EXPECT_EQ(u64(12), u64(4096 + 20)) << "first bin keeps a copy of the timestamp";
  EXPECT_EQ(u32(20), 1u);
  EXPECT_EQ(u32(24), 5u);
  EXPECT_EQ(u32(28), 0u) << "primary file";
  EXPECT_EQ(u32(32), 1u) << "direct memory load";
  EXPECT_EQ(u32(40), hive.size() - 4096);
  EXPECT_EQ(u32(44), 1u) << "clustering factor";
  EXPECT_EQ(0, memcmp(hive.data() + 48, u"Sample", 14)) << "file name field";
  uint32_t sum = 0;
  for (size_t at = 0; at < 508; at += 4) sum ^= u32(at);
  EXPECT_EQ(sum, u32(508)) << "checksum";
}

TEST(RegfWriter, KeysListsAndSecurityFollowTheFormat) {
  const Key root = SampleTree();
  const std::vector<BYTE> hive = WriteHive(root);
  HiveWalker walker(hive);
  const auto top = walker.ReadNode(walker.Root());
  EXPECT_EQ(top.name, u"Sample");
  EXPECT_EQ(top.flags, 0x4 | 0x8 | 0x20) << "hive entry, no delete, 8-bit name";

  // Sub-keys sorted by their upper-case names, each with the hash of that name.
  const std::vector<std::pair<std::u16string, std::u16string>> order = {
      {u"Alpha", u"ALPHA"}, {u"beta", u"BETA"},     {u"caf\u00e9", u"CAF\u00c9"},
      {u"Zed", u"ZED"},     {u"_under", u"_UNDER"}, {u"\u0416\u0443\u043a", u"\u0416\u0423\u041a"}};
  ASSERT_EQ(top.children.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const auto child = walker.ReadNode(top.children[i]);
    SCOPED_TRACE(Utf8(child.name));
    EXPECT_EQ(child.name, order[i].first);
    EXPECT_EQ(top.hashes[i], HashOfUpper(order[i].second));
    EXPECT_EQ(child.flags, child.name == u"\u0416\u0443\u043a" ? 0 : 0x20)
        << "8-bit name only within Latin-1";
  }
  EXPECT_EQ(top.max_subkey_name, 12u) << "bytes of the longest sub-key name in UTF-16";
  EXPECT_EQ(top.max_value_name, 10u);
  EXPECT_EQ(top.max_value_data, 40000u);

  // Every key: parent link, the shared security cell, data stored where its size says.
  uint32_t keys = 0;
  std::vector<uint32_t> pending = {top.offset};
  while (!pending.empty()) {
    const auto node = walker.ReadNode(pending.back());
    pending.pop_back();
    ++keys;
    EXPECT_EQ(node.security, top.security);
    for (uint32_t child : node.children) {
      EXPECT_EQ(walker.ReadNode(child).parent, node.offset);
      pending.push_back(child);
    }
    for (uint32_t value : node.values) walker.CheckValueStorage(value);
  }
  EXPECT_EQ(keys, 9u);

  const auto security = walker.ReadSecurity(top.security);
  EXPECT_EQ(security.flink, top.security) << "a list of one links to itself";
  EXPECT_EQ(security.blink, top.security);
  EXPECT_EQ(security.references, keys);
  EXPECT_EQ(security.control & 0x8004, 0x8004) << "self-relative, DACL present";
  EXPECT_EQ(security.owner, "S-1-5-32-544");
  EXPECT_EQ(security.group, "S-1-5-18");
  const std::vector<std::pair<std::string, uint32_t>> dacl = {
      {"S-1-5-18", 0xF003F}, {"S-1-5-32-544", 0xF003F}, {"S-1-1-0", 0x20019}};
  EXPECT_EQ(security.dacl, dacl);
}

// Data sizes on both sides of each way of keeping data: in the value node, in one
// cell, in segments of a big-data record.
TEST(RegfWriter, DataOfEverySizeReadsBack) {
  Key root{u"Sizes", {}, {}};
  for (size_t size : {0, 1, 3, 4, 5, 4096, 16344, 16345, 16344 * 2, 16344 * 2 + 1, 100000}) {
    const std::string digits = std::to_string(size);
    root.values.push_back(
        {u"size" + std::u16string(digits.begin(), digits.end()), kBinary, Pattern(size)});
  }
  const std::vector<BYTE> hive = WriteHive(root);
  Tree expected;
  Flatten(root, "", expected);
  ExpectSameTree(expected, ExportWithHivex(hive));
  HiveWalker walker(hive);
  const auto values = walker.ReadNode(walker.Root()).values;
  ASSERT_EQ(values.size(), root.values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(Utf8(root.values[i].name));
    EXPECT_NO_THROW(walker.CheckValueStorage(values[i]));
  }
}

// More sub-keys than one list can count (its count is 16-bit), given in reverse order:
// they must all come back, in order as a whole.
TEST(RegfWriter, ManySubkeysReadBackInOrder) {
  constexpr size_t kCount = 70000;
  Key root{u"Many", {}, {}};
  for (size_t i = kCount; i-- > 0;)
    root.subkeys.push_back(
        {Numbered(u'k', i), {{u"n", kDword, Dword(static_cast<uint32_t>(i))}}, {}});
  const std::vector<BYTE> hive = WriteHive(root);
  Tree expected;
  Flatten(root, "", expected);
  ExpectSameTree(expected, ExportWithHivex(hive));

  HiveWalker walker(hive);
  const auto top = walker.ReadNode(walker.Root());
  ASSERT_EQ(top.children.size(), kCount);
  for (size_t i = 0; i < top.children.size(); ++i) {
    ASSERT_EQ(walker.ReadNode(top.children[i]).name, Numbered(u'k', i));
    ASSERT_EQ(top.hashes[i], HashOfUpper(Numbered(u'K', i)));
  }
}

// A chain far deeper than any system key tree is written and taken apart again without
// recursion (either would overflow the stack at this depth), every level in its place.
TEST(RegfWriter, AnyDepthIsWrittenWithoutRecursion) {
  constexpr size_t kLevels = 50000;
  std::vector<BYTE> hive;
  {
    Key root{u"Deep", {}, {}};
    Key* at = &root;
    for (size_t level = 0; level < kLevels; ++level) {
      at->subkeys.push_back({u"d", {}, {}});
      at = &at->subkeys.back();
    }
    at->values.push_back({u"bottom", kDword, Dword(7)});
    hive = WriteHive(root);
  }
  HiveWalker walker(hive);
  auto node = walker.ReadNode(walker.Root());
  for (size_t level = 0; level < kLevels; ++level) {
    ASSERT_EQ(node.children.size(), 1u) << "level " << level;
    node = walker.ReadNode(node.children[0]);
  }
  EXPECT_TRUE(node.children.empty());
  EXPECT_EQ(node.values.size(), 1u);
}

TEST(RegfWriter, RefusesTreesNoHiveCanHold) {
  const std::u16string long_key(256, u'k');
  const std::u16string long_value(16384, u'v');
  const struct {
    const char* what;
    Key root;
  } cases[] = {
      {"empty sub-key name", {u"r", {}, {{u"", {}, {}}}}},
      {"backslash in a sub-key name", {u"r", {}, {{u"a\\b", {}, {}}}}},
      {"sub-key name over 255", {u"r", {}, {{long_key, {}, {}}}}},
      {"root name over 255", {long_key, {}, {}}},
      {"value name over 16383", {u"r", {{long_value, kDword, Dword(1)}}, {}}},
      {"sub-keys equal but for case", {u"r", {}, {{u"Same", {}, {}}, {u"sAME", {}, {}}}}},
      {"values equal but for case",
       {u"r", {{u"v", kDword, Dword(1)}, {u"V", kDword, Dword(2)}}, {}}},
      {"deep duplicate", {u"r", {}, {{u"a", {}, {{u"\u00e9", {}, {}}, {u"\u00c9", {}, {}}}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(WriteHive(c.root), std::invalid_argument);
  }
  // The limits themselves are accepted.
  EXPECT_NO_THROW(WriteHive(Key{u"r",
                                {{std::u16string(16383, u'v'), kDword, Dword(1)}},
                                {{std::u16string(255, u'k'), {}, {}}}}));
}

}  // namespace
