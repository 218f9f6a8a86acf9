#include "regf_hive_bins.h"

#include <cstring>
#include <stdexcept>

namespace w32layer::regf::detail {

namespace {

constexpr size_t kBinHeader = 32;
constexpr size_t kBinTimestamp = 20;
constexpr size_t kBlock = 4096;
// Offsets are 32-bit and cell sizes are signed 32-bit.
constexpr size_t kMaxData = 0x7FFFF000;

}  // namespace

uint32_t HiveBins::Allocate(size_t payload) {
  if (payload > kMaxData) throw std::length_error("hive cell too large");
  const size_t size = (payload + 4 + 7) & ~size_t{7};
  if (data_.empty() || next_ + size > bin_end_) {
    CloseBin();
    OpenBin(size);
  }
  const size_t cell = next_;
  next_ += size;
  StoreLittleEndian(&data_[cell], static_cast<uint32_t>(-static_cast<int32_t>(size)), 4);
  return static_cast<uint32_t>(cell);
}

void HiveBins::CloseBin() {
  if (next_ < bin_end_) StoreLittleEndian(&data_[next_], bin_end_ - next_, 4);
  next_ = bin_end_;
}

void HiveBins::OpenBin(size_t cell_size) {
  const size_t start = data_.size();
  const size_t size = (kBinHeader + cell_size + kBlock - 1) / kBlock * kBlock;
  if (size > kMaxData - start) throw std::length_error("hive too large");
  data_.resize(start + size);
  BYTE* header = &data_[start];
  std::memcpy(header, "hbin", 4);
  StoreLittleEndian(header + 4, start, 4);
  StoreLittleEndian(header + 8, size, 4);
  bin_end_ = start + size;
  next_ = start + kBinHeader;
}

BYTE* HiveBins::Payload(uint32_t cell, size_t at, size_t length) {
  const size_t begin = size_t{cell} + 4 + at;
  if (begin + length > data_.size()) throw std::logic_error("write outside the hive bins");
  return data_.data() + begin;
}

void HiveBins::Put16(uint32_t cell, size_t at, uint16_t value) {
  StoreLittleEndian(Payload(cell, at, 2), value, 2);
}
void HiveBins::Put32(uint32_t cell, size_t at, uint32_t value) {
  StoreLittleEndian(Payload(cell, at, 4), value, 4);
}
void HiveBins::Put64(uint32_t cell, size_t at, uint64_t value) {
  StoreLittleEndian(Payload(cell, at, 8), value, 8);
}

void HiveBins::PutBytes(uint32_t cell, size_t at, std::span<const BYTE> bytes) {
  if (!bytes.empty()) std::memcpy(Payload(cell, at, bytes.size()), bytes.data(), bytes.size());
}

std::vector<BYTE> HiveBins::Finish(uint64_t timestamp) && {
  CloseBin();
  if (!data_.empty()) StoreLittleEndian(&data_[kBinTimestamp], timestamp, 8);
  return std::move(data_);
}

}  // namespace w32layer::regf::detail
