// What the fuzz targets share: reading a fuzzer's bytes as choices, and a check that
// stops the run with a message (libFuzzer then keeps the input that broke it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::size_t Remaining() const { return size_ - at_; }
  // Past the end every read gives zeros.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Unit() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Word() { return static_cast<uint32_t>(Unit() | static_cast<uint32_t>(Unit()) << 16); }
  std::vector<uint8_t> Bytes(std::size_t count) {
    std::vector<uint8_t> out;
    while (count-- && !Empty()) out.push_back(Byte());
    return out;
  }
  std::vector<uint8_t> Rest() { return Bytes(Remaining()); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A fault found: says what and stops, so that the fuzzer reports the input.
inline void Check(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}
