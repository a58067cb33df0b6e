/*
 * Checks conversion between UTF-8 and a named code page, and between UTF-8 and UTF-16 in either
 * byte order, surrogate pairs included. Ill-formed input must come out as a replacement character,
 * not vanish. DecodeTextFile picks the encoding from a byte-order mark, or else uses the given
 * code page, and reports its choice through the kind pointer.
 */
#include "base/TextCodec.h"

#include <gtest/gtest.h>

namespace rowspill {
namespace {

TEST(TextCodec, CodePageRoundTripAndUnmappableBecomesQuestionMark) {
  std::string utf8 = "Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD";  // café € 中
  std::string cp = Utf8ToCodePage(utf8, "WINDOWS-1252");
  EXPECT_EQ(cp, "Caf\xE9 \x80 ?");
  EXPECT_EQ(CodePageToUtf8("Caf\xE9 \x80", "WINDOWS-1252"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(TextCodec, Utf16BothOrdersWithSurrogates) {
  std::string utf8 = "A\xC3\xA9\xF0\x9F\x98\x80";  // A é 😀
  std::string le, be;
  Utf8ToUtf16(utf8, false, le);
  // The flag selects big-endian. The character beyond 16 bits becomes a surrogate pair, so 2 + 2 +
  // 4 gives the 8 bytes expected below.
  Utf8ToUtf16(utf8, true, be);
  EXPECT_EQ(le, std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
  EXPECT_EQ(be, std::string("\0A\0\xE9\xD8\x3D\xDE\x00", 8));
  EXPECT_EQ(Utf16ToUtf8(le, false), utf8);
  EXPECT_EQ(Utf16ToUtf8(be, true), utf8);
}

TEST(TextCodec, IllFormedInputIsReplacedNotDropped) {
  std::string out;
  // The invalid byte becomes U+FFFD, so three units (six bytes) come out rather than two.
  Utf8ToUtf16("a\xFF" "b", false, out);
  EXPECT_EQ(out, std::string("a\0\xFD\xFF" "b\0", 6));
  // A lone high surrogate becomes the three-byte UTF-8 replacement character, and the following
  // "a" is kept.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x00\xD8" "a\0", 4), false), "\xEF\xBF\xBD" "a");
}

TEST(TextCodec, DecodeTextFileDetectsTheEncoding) {
  std::string kind;
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFx", "WINDOWS-1252", &kind), "x");
  EXPECT_EQ(kind, "UTF-8 + BOM");
  EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFEx\0", 4), "WINDOWS-1252", &kind), "x");
  EXPECT_EQ(kind, "UTF-16LE");
  // With no byte-order mark, the bytes are read in the fallback code page, reported as "ANSI".
  EXPECT_EQ(DecodeTextFile("\xE9", "WINDOWS-1252", &kind), "\xC3\xA9");
  EXPECT_EQ(kind, "ANSI");
}

}  // namespace
}  // namespace rowspill
