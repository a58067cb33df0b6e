// Two characters at a time for the per-value formatters: the decimal digits
// of 0..99 and the upper-case hex digits of a byte come from tables, so a
// date field or a byte costs one two-byte copy instead of divisions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace rowspill {

namespace digit_pairs_detail {

inline constexpr auto kDecimal = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

inline constexpr auto kHex = [] {
  constexpr char hex[] = "0123456789ABCDEF";
  std::array<char, 512> t{};
  for (int i = 0; i < 256; ++i) {
    t[static_cast<size_t>(2 * i)] = hex[i >> 4];
    t[static_cast<size_t>(2 * i + 1)] = hex[i & 0xF];
  }
  return t;
}();

}  // namespace digit_pairs_detail

// The last two decimal digits of v ("07" for 7, "34" for 1234); returns the
// position after them.
inline char* PutTwoDigits(char* p, unsigned v) {
  std::memcpy(p, digit_pairs_detail::kDecimal.data() + 2 * (v % 100u), 2);
  return p + 2;
}

// The byte as two upper-case hex digits; returns the position after them.
inline char* PutHexByte(char* p, uint8_t b) {
  std::memcpy(p, digit_pairs_detail::kHex.data() + 2 * b, 2);
  return p + 2;
}

}  // namespace rowspill
