/*
 * Tests number text handling. DetectNumberFormat classifies a text by the parser's decimal
 * separator and, optionally, the field type. NormalizeNumber rewrites a text of a given format
 * using the parser's separator. NormalizeNumberLiteral yields a dot-separated literal or throws
 * EConvertTextError. The free helpers IsNumberText, FormatFloatGeneral and NumberFormatName are
 * checked as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "parsing/NumberFormatParser.h"

namespace rowspill {
namespace {

struct TDetectCase {
  const char* Text;
  TNumberFormat Dot;    // with "." as the decimal separator
  TNumberFormat Comma;  // with ","
};

// Examples: "1,234" is a thousands group for the dot parser but a decimal for the comma parser. A
// trailing minus marks the comma style. Hex needs upper-case letters, so "ff" and "1a" stay
// normal. "NumberInt(" is case-sensitive, and a leading space before NumberLong is allowed.
TEST(DetectNumberFormat, RecognisesEachForm) {
  const TDetectCase cases[] = {
      {"1234,5", nfNethedland, nfNethedland},
      {"1.234,56", nfNethedland, nfNethedland},
      {"0,123", nfNethedland, nfNethedland},
      {"12-", nfNethedland, nfNethedland},
      {"1,234", nfNormal, nfNethedland},
      {"9,876,543", nfNormal, nfNormal},
      {"1,234.5", nfNormal, nfNormal},  // thousands comma before a decimal point
      {"-12", nfNormal, nfNormal},
      {"", nfNormal, nfNormal},
      {"true", nfBoolean, nfBoolean},
      {" Yes ", nfBoolean, nfBoolean},
      {"N", nfBoolean, nfBoolean},
      {"\xE6\x98\xAF", nfBoolean, nfBoolean},
      {"\xE5\x90\xA6", nfBoolean, nfBoolean},
      {"1A", nfHex, nfHex},
      {"FF", nfHex, nfHex},
      {"ff", nfNormal, nfNormal},
      {"1a", nfNormal, nfNormal},
      {"123", nfNormal, nfNormal},
      {"$12.50", nfDollar, nfDollar},
      {"NumberInt(5)", nfNumberInt, nfNumberInt},
      {" NumberLong(9007199254740993)", nfNumberLong, nfNumberLong},
      {"numberint(5)", nfNormal, nfNormal},
  };
  TNumberFormatParser dot('.');
  TNumberFormatParser comma(',');
  for (const TDetectCase& c : cases) {
    EXPECT_EQ(dot.DetectNumberFormat(c.Text), c.Dot) << c.Text;
    EXPECT_EQ(comma.DetectNumberFormat(c.Text), c.Comma) << c.Text;
  }
}

// With no field type or ftString, "1E20" is hex. With ftFloat it is a plain number, but "1E" stays
// hex because it has no exponent digits. Under ftInteger the literal comes back unchanged as
// "1E20".
TEST(DetectNumberFormat, ExponentIsANumberInNumericColumns) {
  TNumberFormatParser p;
  EXPECT_EQ(p.DetectNumberFormat("1E20"), nfHex);
  EXPECT_EQ(p.DetectNumberFormat("1E20", ftFloat), nfNormal);
  EXPECT_EQ(p.DetectNumberFormat("1E20", ftString), nfHex);
  EXPECT_EQ(p.DetectNumberFormat("1E", ftFloat), nfHex);
  EXPECT_EQ(p.NormalizeNumberLiteral("1E20", p.DetectNumberFormat("1E20", ftInteger)), "1E20");
}

struct TNormalizeCase {
  const char* Text;
  TNumberFormat Format;
  const char* Expected;
};

// Worked example: "1.234,5-" drops the thousands dot, turns the comma into a dot and moves the
// minus in front, giving "-1234.5". Booleans give "1" for yes words and 1, and "0" for anything
// else, including "maybe". "7FFFFFFFFFFFFFFF" comes out in float notation while "FFFFFFFFFFFFFFFF"
// wraps to -1. Quotes are stripped and a doubled quote becomes one.
TEST(NormalizeNumber, DotLocale) {
  const TNormalizeCase cases[] = {
      {"1.234,56", nfNethedland, "1234.56"},
      {"1.234,5-", nfNethedland, "-1234.5"},
      {"12-", nfNethedland, "-12"},
      {"9,876,543", nfNormal, "9876543"},
      {"YES", nfBoolean, "1"},
      {"  Yes  ", nfBoolean, "1"},
      {"\xE6\x98\xAF", nfBoolean, "1"},
      {"no", nfBoolean, "0"},
      {"n", nfBoolean, "0"},
      {"\xE5\x90\xA6", nfBoolean, "0"},
      {"maybe", nfBoolean, "0"},
      {"1", nfBoolean, "1"},
      {"0", nfBoolean, "0"},
      {"1A", nfHex, "26"},
      {"FF", nfHex, "255"},
      {"7FFFFFFFFFFFFFFF", nfHex, "9.22337203685478E18"},
      {"FFFFFFFFFFFFFFFF", nfHex, "-1"},
      {"$12.50", nfDollar, "12.50"},
      {"NumberInt(5)", nfNumberInt, "5"},
      {"NumberLong(9007199254740993)", nfNumberLong, "9007199254740993"},
      {"'42'", nfNormal, "42"},
      {"\"42\"", nfNormal, "42"},
      {"'it''s'", nfNormal, "it's"},
  };
  TNumberFormatParser p('.');
  for (const TNormalizeCase& c : cases) EXPECT_EQ(p.NormalizeNumber(c.Text, c.Format), c.Expected) << c.Text;
}

// NormalizeNumber writes the parser's own separator, while NormalizeNumberLiteral always writes a
// dot.
TEST(NormalizeNumber, CommaLocale) {
  TNumberFormatParser p(',');
  EXPECT_EQ(p.NormalizeNumber("1234,5", nfNethedland), "1234,5");
  EXPECT_EQ(p.NormalizeNumber("1234.5", nfNormal), "1234,5");
  EXPECT_EQ(p.NormalizeNumberLiteral("1234,5", nfNethedland), "1234.5");
  EXPECT_EQ(p.NormalizeNumberLiteral("1234.5", nfNormal), "1234.5");
}

// Seventeen hex digits exceed 64 bits, so the text is rejected with the integer-conversion
// message.
TEST(NormalizeNumber, HexBeyond64BitsIsAnError) {
  TNumberFormatParser p;
  EXPECT_THROW(p.NormalizeNumber("1FFFFFFFFFFFFFFFF", nfHex), EConvertTextError);
  try {
    p.NormalizeNumber("1FFFFFFFFFFFFFFFF", nfHex);
  } catch (const EConvertTextError& e) {
    EXPECT_STREQ(e.what(), "'1FFFFFFFFFFFFFFFF' is not a valid integer value");
  }
}

// Short values go through float formatting ("12.50" becomes "12.5", "-0.000001" becomes "-1E-6").
// Long ones such as "123456789012345678.5" or 300000 digits come back unchanged rather than
// rounded. Each text in the bad list throws.
TEST(NormalizeNumberLiteral, OnlyPlainNumbersPass) {
  TNumberFormatParser p;
  EXPECT_EQ(p.NormalizeNumberLiteral("1.234,56", nfNethedland), "1234.56");
  EXPECT_EQ(p.NormalizeNumberLiteral("9,876,543", nfNormal), "9876543");
  EXPECT_EQ(p.NormalizeNumberLiteral("12.50", nfNormal), "12.5");
  EXPECT_EQ(p.NormalizeNumberLiteral("-0.000001", nfNormal), "-1E-6");
  EXPECT_EQ(p.NormalizeNumberLiteral("NumberLong(9007199254740993)", nfNumberLong), "9007199254740993");
  EXPECT_EQ(p.NormalizeNumberLiteral("123456789012345678.5", nfNormal), "123456789012345678.5");
  for (const char* bad : {"abc", "1;drop table t", "1 2", "--1", ".", "", "1e", "12,3.4.5", "0x1A"}) {
    EXPECT_THROW(p.NormalizeNumberLiteral(bad, p.DetectNumberFormat(bad)), EConvertTextError) << bad;
  }
  const std::string huge(300000, '7');
  EXPECT_EQ(p.NormalizeNumberLiteral(huge, nfNormal), huge);
}

// Accepts surrounding spaces, a sign, a leading or trailing dot, and an exponent that has digits.
// Rejects commas, a bare dot, the 0x prefix and non-ASCII digits.
TEST(IsNumberText, PlainNumbersWithOptionalExponent) {
  for (const char* yes : {"12", "3.5", "-3.5", "+1", " 7 ", ".5", "5.", "1e10", "1E-3"}) EXPECT_TRUE(IsNumberText(yes)) << yes;
  for (const char* no : {"", "x", "1,5", "1e", "--1", "1.2.3", "N/A", "\xD9\xA3", "0x10", "."})
    EXPECT_FALSE(IsNumberText(no)) << no;
}

// 1234567890123456.0 has 16 digits, so it rounds to 1.23456789012346E15. 0.1 + 0.2 prints as 0.3.
// Exponent form starts below 0.00001 and uses an upper-case E without a plus sign or leading
// zeros.
TEST(FormatFloatGeneral, FifteenSignificantDigits) {
  EXPECT_EQ(FormatFloatGeneral(26), "26");
  EXPECT_EQ(FormatFloatGeneral(0.5), "0.5");
  EXPECT_EQ(FormatFloatGeneral(-1234.5), "-1234.5");
  EXPECT_EQ(FormatFloatGeneral(1e20), "1E20");
  EXPECT_EQ(FormatFloatGeneral(0.1 + 0.2), "0.3");
  EXPECT_EQ(FormatFloatGeneral(123456789012345.0), "123456789012345");
  EXPECT_EQ(FormatFloatGeneral(1234567890123456.0), "1.23456789012346E15");
  EXPECT_EQ(FormatFloatGeneral(0.00001), "0.00001");
  EXPECT_EQ(FormatFloatGeneral(0.000001), "1E-6");
}

// The names spell the enumerators exactly as written, including nfNethedland.
TEST(NumberFormatName, EnumerationNames) {
  EXPECT_EQ(NumberFormatName(nfNormal), "nfNormal");
  EXPECT_EQ(NumberFormatName(nfNethedland), "nfNethedland");
  EXPECT_EQ(NumberFormatName(nfUndefined), "nfUndefined");
}

}  // namespace
}  // namespace rowspill
