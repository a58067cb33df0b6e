/*
 * Converts UTF-8 text into one of four output encodings by appending to a caller's buffer. Setup
 * picks the encoding and, for ANSI, opens an iconv descriptor and probes whether the code page
 * maps ASCII to itself. Append then sends the text to a plain copy, the UTF-16 encoder or the
 * code-page path. The code-page path copies ASCII stretches directly when the probe passed and
 * feeds every other stretch to iconv, resetting and closing shift state after each run. The UTF-16
 * path sizes the output once, writes in place and trims the unused tail.
 */
#include "writers/TextEncoder.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/Errors.h"
#include "base/TextCodec.h"

namespace rowspill {

namespace {

// The value iconv_open returns on failure, also kept in cd_ to mean that no descriptor is open.
const iconv_t NoIconv = reinterpret_cast<iconv_t>(-1);

// Writes one 16-bit unit in the requested byte order and returns the position after it; every
// caller passes a value no larger than 0xFFFF.
inline char* PutUnit(char* p, uint32_t u, bool be) {
  if (be) {
    p[0] = static_cast<char>(u >> 8);
    p[1] = static_cast<char>(u & 0xFF);
  } else {
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
  }
  return p + 2;
}

}  // namespace

TTextEncoding EncodingFromName(const std::string& name) {
  if (name == "ANSI") return TTextEncoding::Ansi;
  // A substring test, so "UTF-8 + BOM" also selects UTF-8; any name not matched above or below
  // falls through to UTF-16 little-endian.
  if (name.find("UTF-8") != std::string::npos) return TTextEncoding::Utf8;
  if (name == "Unicode Big Endian") return TTextEncoding::Utf16BE;
  return TTextEncoding::Utf16LE;
}

std::string_view ByteOrderMark(const std::string& name) {
  if (name == "UTF-8 + BOM") return std::string_view("\xEF\xBB\xBF", 3);
  if (name == "Unicode") return std::string_view("\xFF\xFE", 2);
  if (name == "Unicode Big Endian") return std::string_view("\xFE\xFF", 2);
  return std::string_view();
}

TTextEncoder::~TTextEncoder() { CloseIconv(); }

void TTextEncoder::CloseIconv() {
  if (cd_ != NoIconv) iconv_close(cd_);
  cd_ = NoIconv;
}

void TTextEncoder::Setup(const std::string& encodingName, const std::string& codePage) {
  // Any earlier descriptor is released first, so switching to a non-ANSI encoding leaves none
  // open.
  CloseIconv();
  encoding_ = EncodingFromName(encodingName);
  asciiCompatible_ = false;
  if (encoding_ != TTextEncoding::Ansi) return;
  cd_ = iconv_open(codePage.c_str(), "UTF-8");
  if (cd_ == NoIconv) throw EConvertError("Unsupported code page: " + codePage);
  // Most 8-bit code pages keep ASCII as it is; those let plain text bypass
  // iconv entirely.
  std::string ascii, converted;
  // The probe covers bytes 1 to 0x7F, leaving NUL out; any change to them, a "?" or an added shift
  // sequence included, marks the code page as not ASCII-compatible.
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  AppendCodePageRun(ascii, converted);
  asciiCompatible_ = converted == ascii;
}

void TTextEncoder::Append(std::string_view utf8, std::string& out) {
  switch (encoding_) {
    case TTextEncoding::Utf8:
      out.append(utf8);
      break;
    case TTextEncoding::Utf16LE:
      AppendUtf16(utf8, false, out);
      break;
    case TTextEncoding::Utf16BE:
      AppendUtf16(utf8, true, out);
      break;
    case TTextEncoding::Ansi:
      AppendAnsi(utf8, out);
      break;
  }
}

void TTextEncoder::AppendAnsi(std::string_view utf8, std::string& out) {
  // Without the ASCII guarantee the whole text goes through iconv as one run.
  if (!asciiCompatible_) {
    AppendCodePageRun(utf8, out);
    return;
  }
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  // Alternates ASCII and non-ASCII stretches: for "a\xC3\xA9b" the "a" is copied, the two-byte run
  // is converted, then "b" is copied.
  while (p < end) {
    const char* q = p;
    while (q < end && static_cast<unsigned char>(*q) < 0x80) ++q;
    out.append(p, static_cast<size_t>(q - p));
    if (q == end) break;
    const char* r = q;
    while (r < end && static_cast<unsigned char>(*r) >= 0x80) ++r;
    AppendCodePageRun(std::string_view(q, static_cast<size_t>(r - q)), out);
    p = r;
  }
}

void TTextEncoder::AppendCodePageRun(std::string_view run, std::string& out) {
  // iconv's POSIX signature takes a non-const input pointer; the bytes are only read.
  char* src = const_cast<char*>(run.data());
  size_t left = run.size();
  while (left > 0) {
    size_t old = out.size();
    // A first guess at the output size; when it is too small iconv stops with E2BIG, keeps what it
    // wrote, and the loop grows the buffer again for the bytes left.
    size_t room = left * 2 + 16;
    out.resize(old + room);
    char* dst = out.data() + old;
    size_t r = iconv(cd_, &src, &left, &dst, &room);
    // errno is saved straight after the call, before the resize below runs.
    int err = errno;
    out.resize(static_cast<size_t>(dst - out.data()));
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    // Unmappable character, ill-formed or truncated input: one "?" for it.
    out += '?';
    // Skips the whole UTF-8 sequence from its lead byte, clamped to what is left so a truncated
    // sequence at the end cannot step past the run; the descriptor's state is then reset before
    // continuing.
    size_t skip = Utf8SeqLen(static_cast<unsigned char>(*src));
    if (skip > left) skip = left;
    src += skip;
    left -= skip;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }
  // Code pages with shift states need their closing sequence.
  size_t old = out.size();
  size_t room = 16;
  out.resize(old + room);
  char* dst = out.data() + old;
  // With no input, iconv writes the sequence that returns the descriptor to its initial state; 16
  // bytes of room are given for it.
  iconv(cd_, nullptr, nullptr, &dst, &room);
  out.resize(static_cast<size_t>(dst - out.data()));
}

namespace {

// Widens four ASCII bytes into four UTF-16 code units in memory order.
template <bool BigEndian>
inline uint64_t WidenAscii4(uint32_t four) {
  // Example with "ABCD" loaded as 0x44434241: the first step gives 0x0000444300004241, the second
  // 0x0044004300420041, which is 41 00 42 00 43 00 44 00 in little-endian memory; the shift by 8
  // moves each byte into the high half for big-endian.
  uint64_t x = four;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
  return BigEndian ? x << 8 : x;
}

template <bool BigEndian>
char* EncodeUtf16(const unsigned char* s, size_t n, char* p) {
  size_t i = 0;
  while (i < n) {
    // The eight-byte load is read as a little-endian integer, so the bulk path exists only on such
    // hosts; others take one byte per step.
    if constexpr (std::endian::native == std::endian::little) {
      // Runs of ASCII, eight bytes at a time.
      while (n - i >= 8) {
        uint64_t v;
        std::memcpy(&v, s + i, 8);
        // Any byte with its top bit set ends the bulk path and is handled byte-wise below.
        if (v & 0x8080808080808080ULL) break;
        uint64_t lo = WidenAscii4<BigEndian>(static_cast<uint32_t>(v));
        uint64_t hi = WidenAscii4<BigEndian>(static_cast<uint32_t>(v >> 32));
        std::memcpy(p, &lo, 8);
        std::memcpy(p + 8, &hi, 8);
        p += 16;
        i += 8;
      }
      if (i >= n) break;
    }
    unsigned char c = s[i];
    if (c < 0x80) {
      p = PutUnit(p, c, BigEndian);
      ++i;
      continue;
    }
    uint32_t cp;
    size_t len;
    // An ill-formed sequence yields one U+FFFD and advances a single byte, so decoding resumes at
    // the very next byte.
    if (!DecodeUtf8(s, n, i, cp, len)) {
      p = PutUnit(p, 0xFFFD, BigEndian);
      ++i;
      continue;
    }
    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD83D and then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      p = PutUnit(p, 0xD800 + (cp >> 10), BigEndian);
      p = PutUnit(p, 0xDC00 + (cp & 0x3FF), BigEndian);
    } else {
      p = PutUnit(p, cp, BigEndian);
    }
    i += len;
  }
  return p;
}

}  // namespace

void TTextEncoder::AppendUtf16(std::string_view utf8, bool bigEndian, std::string& out) const {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  size_t old = out.size();
  // Every UTF-8 byte yields at most two bytes of UTF-16.
  out.resize(old + n * 2);
  char* base = out.data();
  char* end = bigEndian ? EncodeUtf16<true>(s, n, base + old) : EncodeUtf16<false>(s, n, base + old);
  // Trims the worst-case size down to the bytes actually written.
  out.resize(static_cast<size_t>(end - base));
}

}  // namespace rowspill
