// Lays a key tree out as a hive file: the base block, then one key node per key with
// its value list, value nodes, data cells and sub-key list, all keys sharing one
// security cell.
#include "regf_writer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "regf_hive_bins.h"
#include "regf_names.h"
#include "regf_security.h"

namespace w32layer::regf {

namespace {

using namespace detail;

constexpr uint32_t kNone = 0xFFFFFFFF;

constexpr uint16_t kKeyHiveEntry = 0x0004;
constexpr uint16_t kKeyNoDelete = 0x0008;
constexpr uint16_t kKeyCompressedName = 0x0020;
constexpr uint16_t kValueCompressedName = 0x0001;

// Data of up to 4 bytes sits in the value node's data field, the top bit of the size
// saying so. Data longer than one segment is split over a big-data record.
constexpr size_t kInlineData = 4;
constexpr uint32_t kInlineFlag = 0x80000000;
constexpr size_t kSegment = 16344;
constexpr size_t kMaxSegments = 0xFFFF;
// Every segment cell keeps 4 bytes past its data. A full segment has them anyway from
// the 8-byte alignment (4 + 16344 + 4 = 16352), and readers that take a segment's
// length as its cell's payload less 4 (hivex does) would otherwise lose the tail of
// a short last segment.
constexpr size_t kSegmentSlack = 4;
// A hash leaf holds as many entries as fill one 4 KiB bin (bin header 32, cell size 4,
// leaf header 4, 8 bytes an entry); more sub-keys are spread over leaves under an
// index root.
constexpr size_t kLeafEntries = (4096 - 32 - 4 - 4) / 8;
constexpr size_t kMaxLeaves = 0xFFFF;
// The longest names the system accepts.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// Field offsets inside the payload of each kind of cell.
namespace nk {
enum : size_t {
  Flags = 2,
  Written = 4,
  Parent = 16,
  SubkeyCount = 20,
  SubkeyList = 28,
  VolatileList = 32,
  ValueCount = 36,
  ValueList = 40,
  Security = 44,
  Class = 48,
  MaxSubkeyName = 52,
  MaxValueName = 60,
  MaxValueData = 64,
  NameLength = 72,
  Name = 76
};
}
namespace vk {
enum : size_t { NameLength = 2, DataSize = 4, Data = 8, Type = 12, Flags = 16, Name = 20 };
}
namespace sk {
enum : size_t { Flink = 4, Blink = 8, References = 12, Size = 16, Descriptor = 20 };
}
namespace list {
enum : size_t { Count = 2, Entries = 4 };
}
namespace db {
enum : size_t { Segments = 2, SegmentList = 4, Size = 8 };
}

namespace base {
enum : size_t {
  Primary = 4,
  Secondary = 8,
  Written = 12,
  Major = 20,
  Minor = 24,
  Type = 28,
  Format = 32,
  Root = 36,
  BinsSize = 40,
  Clustering = 44,
  FileName = 48,
  Checksum = 508,
  Size = 4096
};
constexpr size_t kFileNameUnits = 31;  // 64 bytes, the last unit kept as a terminator
}  // namespace base

uint64_t Now() {
  using namespace std::chrono;
  constexpr uint64_t kUnixEpochIn1601 = 116444736000000000ULL;  // 100 ns units
  const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return kUnixEpochIn1601 + static_cast<uint64_t>(since) / 100;
}

uint32_t Load32(const BYTE* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint32_t XorSum(const BYTE* block) {
  uint32_t sum = 0;
  for (size_t i = 0; i < base::Checksum; i += 4) sum ^= Load32(block + i);
  return sum;
}

uint32_t Utf16Bytes(const std::u16string& name) { return static_cast<uint32_t>(name.size() * 2); }

// Sorted as the sub-key list needs it; two names equal but for case cannot both be
// in one key, and would make the list unsearchable.
template <class Item>
std::vector<const Item*> SortedByName(const std::vector<Item>& items, const char* what) {
  std::vector<const Item*> sorted;
  sorted.reserve(items.size());
  for (const Item& item : items) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(),
            [](const Item* a, const Item* b) { return CompareNames(a->name, b->name) < 0; });
  for (size_t i = 1; i < sorted.size(); ++i)
    if (CompareNames(sorted[i - 1]->name, sorted[i]->name) == 0)
      throw std::invalid_argument(std::string("two ") + what + " with the same name");
  return sorted;
}

class TreeWriter {
 public:
  explicit TreeWriter(uint64_t timestamp) : timestamp_(timestamp) {}

  uint32_t WriteRoot(const Key& root) {
    if (root.name.size() > kMaxKeyName) throw std::invalid_argument("key name too long");
    // The root has no parent inside the file.
    const uint32_t node = WriteTree(root);
    bins_.Put32(security_, sk::References, keys_);
    return node;
  }

  size_t BinsSize() const { return bins_.Size(); }
  std::vector<BYTE> Finish(uint64_t timestamp) && { return std::move(bins_).Finish(timestamp); }

 private:
  // A key being written: its node, its sub-keys in stored order, the nodes of those
  // written so far.
  struct Open {
    const Key* key;
    uint32_t node;
    std::vector<const Key*> subkeys;
    std::vector<uint32_t> children;
  };

  // Every key's node, values and sub-keys, each key before its sub-keys and its sub-key
  // list after them, as a depth-first walk lays them out; the walk keeps its own stack,
  // so any depth fits.
  uint32_t WriteTree(const Key& root) {
    std::vector<Open> open;
    open.push_back(StartKey(root, kNone, kKeyHiveEntry | kKeyNoDelete));
    while (true) {
      Open& top = open.back();
      if (top.children.size() < top.subkeys.size()) {
        const Key& next = *top.subkeys[top.children.size()];
        const uint32_t parent = top.node;
        open.push_back(StartKey(next, parent, 0));  // `top` may move: not used below
        continue;
      }
      const uint32_t node = FinishKey(top);
      open.pop_back();
      if (open.empty()) return node;
      open.back().children.push_back(node);
    }
  }

  Open StartKey(const Key& key, uint32_t parent, uint16_t flags) {
    const bool compressed = IsCompressible(key.name);
    const std::vector<BYTE> name = StoredName(key.name, compressed);
    const uint32_t node = bins_.Allocate(nk::Name + name.size());
    bins_.PutBytes(node, 0, Signature("nk"));
    bins_.Put16(node, nk::Flags, flags | (compressed ? kKeyCompressedName : 0));
    bins_.Put64(node, nk::Written, timestamp_);
    bins_.Put32(node, nk::Parent, parent);
    bins_.Put32(node, nk::VolatileList, kNone);
    bins_.Put32(node, nk::Class, kNone);
    bins_.Put16(node, nk::NameLength, static_cast<uint16_t>(name.size()));
    bins_.PutBytes(node, nk::Name, name);
    // The one security cell follows the root node and is shared by every key.
    if (security_ == kNone) security_ = WriteSecurity();
    bins_.Put32(node, nk::Security, security_);
    ++keys_;

    bins_.Put32(node, nk::ValueCount, static_cast<uint32_t>(key.values.size()));
    bins_.Put32(node, nk::ValueList, WriteValues(key.values));
    uint32_t max_value_name = 0, max_value_data = 0;
    for (const Value& value : key.values) {
      max_value_name = std::max(max_value_name, Utf16Bytes(value.name));
      max_value_data = std::max(max_value_data, static_cast<uint32_t>(value.data.size()));
    }
    bins_.Put32(node, nk::MaxValueName, max_value_name);
    bins_.Put32(node, nk::MaxValueData, max_value_data);

    Open started{&key, node, SortedByName(key.subkeys, "sub-keys"), {}};
    uint32_t max_subkey_name = 0;
    for (const Key* subkey : started.subkeys) {
      const std::u16string& sub_name = subkey->name;
      if (sub_name.empty() || sub_name.size() > kMaxKeyName || sub_name.find(u'\\') != std::u16string::npos)
        throw std::invalid_argument("invalid sub-key name");
      max_subkey_name = std::max(max_subkey_name, Utf16Bytes(sub_name));
    }
    bins_.Put32(node, nk::MaxSubkeyName, max_subkey_name);
    started.children.reserve(started.subkeys.size());
    return started;
  }

  uint32_t FinishKey(const Open& key) {
    bins_.Put32(key.node, nk::SubkeyCount, static_cast<uint32_t>(key.subkeys.size()));
    bins_.Put32(key.node, nk::SubkeyList, WriteSubkeyList(key.subkeys, key.children));
    return key.node;
  }

  uint32_t WriteSecurity() {
    const std::vector<BYTE>& descriptor = DefaultKeySecurity();
    const uint32_t cell = bins_.Allocate(sk::Descriptor + descriptor.size());
    bins_.PutBytes(cell, 0, Signature("sk"));
    // Alone in the list of security cells, it links to itself both ways.
    bins_.Put32(cell, sk::Flink, cell);
    bins_.Put32(cell, sk::Blink, cell);
    bins_.Put32(cell, sk::Size, static_cast<uint32_t>(descriptor.size()));
    bins_.PutBytes(cell, sk::Descriptor, descriptor);
    return cell;
  }

  // Values keep the order they were given in; only their names must be distinct.
  uint32_t WriteValues(const std::vector<Value>& values) {
    if (values.empty()) return kNone;
    SortedByName(values, "values");
    const uint32_t cell = bins_.Allocate(4 * values.size());
    for (size_t i = 0; i < values.size(); ++i) bins_.Put32(cell, 4 * i, WriteValue(values[i]));
    return cell;
  }

  uint32_t WriteValue(const Value& value) {
    if (value.name.size() > kMaxValueName) throw std::invalid_argument("value name too long");
    const bool compressed = IsCompressible(value.name);
    const std::vector<BYTE> name = StoredName(value.name, compressed);
    const uint32_t node = bins_.Allocate(vk::Name + name.size());
    bins_.PutBytes(node, 0, Signature("vk"));
    bins_.Put16(node, vk::NameLength, static_cast<uint16_t>(name.size()));
    bins_.Put32(node, vk::Type, value.type);
    bins_.Put16(node, vk::Flags, compressed ? kValueCompressedName : 0);
    bins_.PutBytes(node, vk::Name, name);
    const size_t size = value.data.size();
    if (size <= kInlineData) {
      bins_.Put32(node, vk::DataSize, static_cast<uint32_t>(size) | kInlineFlag);
      bins_.PutBytes(node, vk::Data, value.data);
    } else {
      bins_.Put32(node, vk::DataSize, static_cast<uint32_t>(size));
      bins_.Put32(node, vk::Data, WriteData(value.data));
    }
    return node;
  }

  uint32_t WriteData(std::span<const BYTE> data) {
    if (data.size() <= kSegment) {
      const uint32_t cell = bins_.Allocate(data.size());
      bins_.PutBytes(cell, 0, data);
      return cell;
    }
    const size_t segments = (data.size() + kSegment - 1) / kSegment;
    if (segments > kMaxSegments) throw std::length_error("value data too large for a hive");
    const uint32_t record = bins_.Allocate(db::Size);
    bins_.PutBytes(record, 0, Signature("db"));
    bins_.Put16(record, db::Segments, static_cast<uint16_t>(segments));
    const uint32_t segment_list = bins_.Allocate(4 * segments);
    bins_.Put32(record, db::SegmentList, segment_list);
    for (size_t i = 0; i < segments; ++i) {
      const auto piece = data.subspan(i * kSegment, std::min(kSegment, data.size() - i * kSegment));
      const uint32_t cell = bins_.Allocate(piece.size() + kSegmentSlack);
      bins_.PutBytes(cell, 0, piece);
      bins_.Put32(segment_list, 4 * i, cell);
    }
    return record;
  }

  uint32_t WriteSubkeyList(const std::vector<const Key*>& sorted,
                           const std::vector<uint32_t>& nodes) {
    if (sorted.empty()) return kNone;
    if (sorted.size() <= kLeafEntries) return WriteLeaf(sorted, nodes, 0, sorted.size());
    const size_t leaves = (sorted.size() + kLeafEntries - 1) / kLeafEntries;
    if (leaves > kMaxLeaves) throw std::length_error("too many sub-keys for a hive");
    const uint32_t root = bins_.Allocate(list::Entries + 4 * leaves);
    bins_.PutBytes(root, 0, Signature("ri"));
    bins_.Put16(root, list::Count, static_cast<uint16_t>(leaves));
    for (size_t i = 0; i < leaves; ++i) {
      const size_t first = i * kLeafEntries;
      const size_t count = std::min(kLeafEntries, sorted.size() - first);
      bins_.Put32(root, list::Entries + 4 * i, WriteLeaf(sorted, nodes, first, count));
    }
    return root;
  }

  uint32_t WriteLeaf(const std::vector<const Key*>& sorted, const std::vector<uint32_t>& nodes,
                     size_t first, size_t count) {
    const uint32_t leaf = bins_.Allocate(list::Entries + 8 * count);
    bins_.PutBytes(leaf, 0, Signature("lh"));
    bins_.Put16(leaf, list::Count, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
      bins_.Put32(leaf, list::Entries + 8 * i, nodes[first + i]);
      bins_.Put32(leaf, list::Entries + 8 * i + 4, NameHash(sorted[first + i]->name));
    }
    return leaf;
  }

  static std::span<const BYTE> Signature(const char (&text)[3]) {
    return {reinterpret_cast<const BYTE*>(text), 2};
  }

  uint64_t timestamp_;
  HiveBins bins_;
  uint32_t security_ = kNone;
  uint32_t keys_ = 0;
};

void FillBaseBlock(BYTE* block, uint64_t timestamp, uint32_t root, size_t bins_size,
                   const std::u16string& root_name) {
  std::memcpy(block, "regf", 4);
  // Equal sequence numbers mark a hive whose last write completed.
  StoreLittleEndian(block + base::Primary, 1, 4);
  StoreLittleEndian(block + base::Secondary, 1, 4);
  StoreLittleEndian(block + base::Written, timestamp, 8);
  StoreLittleEndian(block + base::Major, 1, 4);
  StoreLittleEndian(block + base::Minor, 5, 4);
  StoreLittleEndian(block + base::Type, 0, 4);    // primary file
  StoreLittleEndian(block + base::Format, 1, 4);  // direct memory load
  StoreLittleEndian(block + base::Root, root, 4);
  StoreLittleEndian(block + base::BinsSize, bins_size, 4);
  StoreLittleEndian(block + base::Clustering, 1, 4);  // 512-byte sectors
  // The name field only helps debugging; with no file path at hand it carries the
  // tail of the root key's name.
  const size_t units = std::min(root_name.size(), base::kFileNameUnits);
  const size_t skip = root_name.size() - units;
  for (size_t i = 0; i < units; ++i)
    StoreLittleEndian(block + base::FileName + 2 * i, root_name[skip + i], 2);
}

}  // namespace

Key::~Key() {
  // Each key's sub-keys are moved into one list before it goes, so that no destructor
  // below this one has sub-keys of its own left.
  std::vector<Key> pending = std::move(subkeys);
  while (!pending.empty()) {
    Key last = std::move(pending.back());
    pending.pop_back();
    for (Key& sub : last.subkeys) pending.push_back(std::move(sub));
  }
}

std::vector<BYTE> WriteHive(const Key& root) {
  uint64_t timestamp = Now();
  TreeWriter writer(timestamp);
  const uint32_t root_cell = writer.WriteRoot(root);

  std::vector<BYTE> file(base::Size);
  // Checksums of 0 and 0xFFFFFFFF are avoided: a writer that substitutes another value
  // for them and a reader that does not would disagree. The timestamp moves on a tick
  // until the sum is neither.
  uint32_t sum;
  for (;;) {
    FillBaseBlock(file.data(), timestamp, root_cell, writer.BinsSize(), root.name);
    sum = XorSum(file.data());
    if (sum != 0 && sum != 0xFFFFFFFF) break;
    ++timestamp;
  }
  StoreLittleEndian(file.data() + base::Checksum, sum, 4);
  const std::vector<BYTE> bins = std::move(writer).Finish(timestamp);
  file.insert(file.end(), bins.begin(), bins.end());
  return file;
}

}  // namespace w32layer::regf
