// The hive bins data of a hive file: 4 KiB-multiple bins filled with 8-byte aligned
// cells, addressed by offsets from the start of the first bin.
#pragma once

#include <w32layer/types.h>

#include <cstdint>
#include <span>
#include <vector>

namespace w32layer::regf::detail {

// Writes the low `bytes` bytes of a value, least significant first, as the format does.
inline void StoreLittleEndian(BYTE* at, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

class HiveBins {
 public:
  // Reserves an allocated cell with room for `payload` zeroed bytes and returns its
  // offset. A cell never crosses the end of a bin: when it does not fit, the rest of
  // the bin becomes a free cell and a new bin, as large as the cell needs, starts.
  // Throws std::length_error when the data would outgrow 32-bit offsets.
  uint32_t Allocate(size_t payload);

  // Writers into the payload of a cell, `at` bytes after its size field; little-endian.
  void Put16(uint32_t cell, size_t at, uint16_t value);
  void Put32(uint32_t cell, size_t at, uint32_t value);
  void Put64(uint32_t cell, size_t at, uint64_t value);
  void PutBytes(uint32_t cell, size_t at, std::span<const BYTE> bytes);

  // Bytes of all bins so far.
  size_t Size() const { return data_.size(); }

  // Ends the last bin with a free cell over its unused tail and hands out the data.
  // `timestamp` (a FILETIME) goes into the header of the first bin, where it backs up
  // the one in the base block.
  std::vector<BYTE> Finish(uint64_t timestamp) &&;

 private:
  void CloseBin();
  void OpenBin(size_t cell_size);
  BYTE* Payload(uint32_t cell, size_t at, size_t length);

  std::vector<BYTE> data_;
  size_t bin_end_ = 0;  // end of the current bin
  size_t next_ = 0;     // first unused byte of the current bin
};

}  // namespace w32layer::regf::detail
