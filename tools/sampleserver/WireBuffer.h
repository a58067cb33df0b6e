// A growable byte buffer with little/big-endian append helpers, used to build
// TDS token streams. The buffer keeps its capacity when cleared, so a
// connection that reuses one buffer allocates nothing in the steady state.
// Not thread-safe; owned by one session.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace rowspill::sampleserver {

class TWireBuffer {
 public:
  TWireBuffer() { data_.reserve(64 * 1024); }

  size_t Size() const { return size_; }
  const uint8_t* Data() const { return data_.data(); }
  uint8_t* Data() { return data_.data(); }
  void Clear() { size_ = 0; }
  // Drops the first n bytes, keeping the rest at the front.
  void Consume(size_t n) {
    if (n >= size_) {
      size_ = 0;
      return;
    }
    std::memmove(data_.data(), data_.data() + n, size_ - n);
    size_ -= n;
  }
  void Truncate(size_t n) {
    if (n < size_) size_ = n;
  }

  // Reserves n bytes at the end and returns a pointer to them.
  uint8_t* Grow(size_t n) {
    if (size_ + n > data_.size()) data_.resize(std::max(data_.size() * 2, size_ + n + 1024));
    uint8_t* p = data_.data() + size_;
    size_ += n;
    return p;
  }

  void U8(uint8_t v) { *Grow(1) = v; }
  void U16(uint16_t v) {
    uint8_t* p = Grow(2);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  void U16BE(uint16_t v) {
    uint8_t* p = Grow(2);
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  void U32(uint32_t v) {
    uint8_t* p = Grow(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void U32BE(uint32_t v) {
    uint8_t* p = Grow(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
  }
  void U64(uint64_t v) {
    uint8_t* p = Grow(8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Little-endian integer of 1..16 bytes (the low bytes of v, sign-extended
  // beyond 8 bytes).
  void UInt(uint64_t v, int bytes) {
    uint8_t* p = Grow(static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i) p[i] = i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0;
  }
  void Bytes(const void* src, size_t n) {
    if (n == 0) return;
    std::memcpy(Grow(n), src, n);
  }
  void Bytes(std::string_view s) { Bytes(s.data(), s.size()); }

  // Patches a little-endian 16-bit value at an absolute offset.
  void PatchU16(size_t at, uint16_t v) {
    data_[at] = static_cast<uint8_t>(v);
    data_[at + 1] = static_cast<uint8_t>(v >> 8);
  }

 private:
  std::vector<uint8_t> data_;
  size_t size_ = 0;
};

}  // namespace rowspill::sampleserver
