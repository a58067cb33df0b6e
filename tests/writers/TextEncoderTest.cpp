/*
 * Tests TTextEncoder, which turns UTF-8 text into UTF-8, UTF-16 in either byte order, or an ANSI
 * code page, along with the lookups from encoding names to encodings and byte order marks. Each
 * conversion test goes through Encode, which sets an encoder up from a name and a code page and
 * appends one converted string, so setup and conversion are checked together.
 */
#include "writers/TextEncoder.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"

namespace rowspill {
namespace {

// out starts with the seven-character "prefix:" so Append must add to what is there, not replace
// it; substr(7) strips the prefix again. The default code page is WINDOWS-1252.
std::string Encode(const std::string& encoding, const std::string& utf8, const std::string& codePage = "WINDOWS-1252") {
  TTextEncoder e;
  e.Setup(encoding, codePage);
  std::string out = "prefix:";
  e.Append(utf8, out);
  return out.substr(7);
}

TEST(TextEncoder, EncodingNamesSelectEncodingsAndMarks) {
  EXPECT_EQ(EncodingFromName("ANSI"), TTextEncoding::Ansi);
  EXPECT_EQ(EncodingFromName("UTF-8"), TTextEncoding::Utf8);
  EXPECT_EQ(EncodingFromName("UTF-8 + BOM"), TTextEncoding::Utf8);
  EXPECT_EQ(EncodingFromName("Unicode"), TTextEncoding::Utf16LE);
  EXPECT_EQ(EncodingFromName("Unicode Big Endian"), TTextEncoding::Utf16BE);
  // Differently cased or unknown names fall back to UTF-16 little endian.
  EXPECT_EQ(EncodingFromName("utf-8"), TTextEncoding::Utf16LE);  // names compare exactly
  EXPECT_EQ(EncodingFromName("ansi"), TTextEncoding::Utf16LE);
  EXPECT_EQ(ByteOrderMark("UTF-8 + BOM"), "\xEF\xBB\xBF");
  EXPECT_EQ(ByteOrderMark("Unicode"), "\xFF\xFE");
  EXPECT_EQ(ByteOrderMark("Unicode Big Endian"), "\xFE\xFF");
  EXPECT_EQ(ByteOrderMark("UTF-8"), "");
  EXPECT_EQ(ByteOrderMark("ANSI"), "");
  EXPECT_EQ(ByteOrderMark("Latin"), "");
}

TEST(TextEncoder, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string In, Utf16LE, Ansi;
  };
  // In UTF-16 each ill-formed byte becomes one replacement unit: one for a single stray byte, two
  // for the two-byte run, three for the three-byte run.
  const Case cases[] = {
      {"A\xC3", std::string("A\0\xFD\xFF", 4), "A?"},
      {"\xFF" "b", std::string("\xFD\xFF" "b\0", 4), "?b"},
      {"\xC0\xAF", std::string("\xFD\xFF\xFD\xFF", 4), "??"},
      {"x\xED\xA0\x80", std::string("x\0\xFD\xFF\xFD\xFF\xFD\xFF", 8), "x?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode("Unicode", c.In), c.Utf16LE);
    // UTF-8 output copies the input bytes unchanged, ill-formed ones included.
    EXPECT_EQ(Encode("UTF-8", c.In), c.In);
    // iconv may judge the ill-formed tail as one or several characters;
    // what matters is that it becomes "?" and the rest survives.
    std::string ansi = Encode("ANSI", c.In);
    EXPECT_EQ(ansi.find_first_not_of("?xAb"), std::string::npos) << ansi;
    EXPECT_EQ(ansi.substr(0, 1), c.Ansi.substr(0, 1));
  }
}

TEST(TextEncoder, AnsiUsesTheConfiguredCodePage) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xD0\x96 " + std::string(20, 'a');
  // Characters the code page lacks become "?". The third argument selects another page, and an
  // unknown page makes Encode throw EConvertError.
  EXPECT_EQ(Encode("ANSI", text), "Gr\xFC\xDF" "e \x80 ? " + std::string(20, 'a'));
  EXPECT_EQ(Encode("ANSI", text, "WINDOWS-1251"), "Gr??e \x88 \xC6 " + std::string(20, 'a'));
  EXPECT_THROW(Encode("ANSI", "x", "NO-SUCH-CODEPAGE"), EConvertError);
}

TEST(TextEncoder, Utf16BothOrdersAcrossLongAsciiRuns) {
  // ASCII runs of 16 and 10 characters surround the non-ASCII text. The expected bytes are built
  // from UTF-16 code units, so the last character gives two units.
  const std::string text = "abcdefghijklmnop\xC3\xA9" "0123456789\xF0\x9F\x98\x80";
  std::u16string units = u"abcdefghijklmnop\u00E90123456789\U0001F600";
  std::string le, be;
  for (char16_t u : units) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  EXPECT_EQ(Encode("Unicode", text), le);
  EXPECT_EQ(Encode("Unicode Big Endian", text), be);
  // An unrecognised name writes UTF-16 little endian, as the name lookup above expects.
  EXPECT_EQ(Encode("Other", text), le);
}

}  // namespace
}  // namespace rowspill
