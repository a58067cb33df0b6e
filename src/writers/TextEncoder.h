// TTextEncoder: turns the core's UTF-8 text into the bytes of one of the
// output encodings ("ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big
// Endian"), appending to a caller's buffer so that a writer encodes straight
// into its output buffer without allocating per value.
//
// "ANSI" converts through one iconv descriptor kept for the encoder's
// lifetime; characters the code page cannot hold become "?". Runs of ASCII
// are copied as they are when the code page is ASCII-compatible (checked once
// at Setup). Not thread-safe: one encoder per writer.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace rowspill {

enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding an encoding name selects: "ANSI"; any name containing
// "UTF-8"; "Unicode Big Endian"; everything else ("Unicode" included) is
// UTF-16 little-endian. Names compare exactly.
TTextEncoding EncodingFromName(const std::string& name);

// The byte order mark written at the start of a file in that encoding name:
// EF BB BF for "UTF-8 + BOM", FF FE for "Unicode", FE FF for "Unicode Big
// Endian", nothing for any other name.
std::string_view ByteOrderMark(const std::string& name);

class TTextEncoder {
 public:
  TTextEncoder() = default;
  ~TTextEncoder();
  TTextEncoder(const TTextEncoder&) = delete;
  TTextEncoder& operator=(const TTextEncoder&) = delete;

  // Selects the encoding by name; "ANSI" uses `codePage` (an iconv name).
  // Raises EConvertError "Unsupported code page: <name>" when iconv lacks it.
  void Setup(const std::string& encodingName, const std::string& codePage);
  TTextEncoding Encoding() const { return encoding_; }

  // Appends the encoded form of `utf8` to `out`. Ill-formed UTF-8 becomes
  // U+FFFD in UTF-16 and "?" in a code page; UTF-8 output copies the bytes.
  void Append(std::string_view utf8, std::string& out);

 private:
  void AppendAnsi(std::string_view utf8, std::string& out);
  void AppendCodePageRun(std::string_view run, std::string& out);
  void AppendUtf16(std::string_view utf8, bool bigEndian, std::string& out) const;
  void CloseIconv();

  TTextEncoding encoding_ = TTextEncoding::Utf8;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  bool asciiCompatible_ = false;
};

}  // namespace rowspill
