// TCharCoverage: which characters an output file can carry as they are. The
// markup and JSON writers write every other character as a character
// reference or escape, so that nothing turns into "?" on the way into an
// 8-bit code page.
//
// UTF-8 and UTF-16 carry every character. A code page carries what iconv
// converts into it; with `latin1Declared` the file is declared ISO-8859-1
// while its bytes are those of the code page, so only the characters both
// agree on (ASCII and U+00A0..U+00FF) count as carried.
//
// Answers for the Basic Multilingual Plane are probed once per character
// and cached (16 KiB), so the per-value cost is one table look-up. Not
// thread-safe: one per writer.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>

#include "writers/TextEncoder.h"

namespace rowspill {

class TCharCoverage {
 public:
  TCharCoverage() = default;
  ~TCharCoverage();
  TCharCoverage(const TCharCoverage&) = delete;
  TCharCoverage& operator=(const TCharCoverage&) = delete;

  // Raises EConvertError "Unsupported code page: <name>" when iconv lacks it.
  void Setup(TTextEncoding encoding, const std::string& codePage, bool latin1Declared = false);
  // True when every character is carried (no look-ups needed).
  bool All() const { return all_; }
  // Whether the file carries `cp` (a Unicode scalar value) as it is.
  bool Has(uint32_t cp) {
    if (all_ || cp < 0x80) return true;
    if (latin1_) return cp >= 0xA0 && cp <= 0xFF;
    if (cp > 0xFFFF) return Probe(cp);
    uint8_t& slot = cache_[cp];
    if (slot == 0) slot = Probe(cp) ? 1 : 2;
    return slot == 1;
  }

 private:
  bool Probe(uint32_t cp);
  void Close();

  bool all_ = true;
  bool latin1_ = false;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::unique_ptr<uint8_t[]> cache_;  // 0 unknown, 1 carried, 2 not
};

// The charset name an XML declaration or an HTML page gives for the code
// page that stands in for "ANSI": Windows-1252 keeps the traditional
// "ISO-8859-1" for XML (`forXml`) and is "windows-1252" for HTML; other
// Windows code pages are "windows-125x"; anything else is the code page's
// iconv name.
std::string CodePageCharsetName(const std::string& codePage, bool forXml);
// UTF-8 of a Unicode scalar value at `out`; returns the byte count (1..4).
size_t PutUtf8(uint32_t cp, char* out);
// Whether the code page is Windows-1252 under any of its iconv names.
bool IsWindows1252(const std::string& codePage);

}  // namespace rowspill
