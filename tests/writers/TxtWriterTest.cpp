/*
 * Tests TTxtWriter byte for byte against expected strings built in each test. A test sets the file
 * name, encoding, quote, delimiter and flags, declares columns through Fill, then WriteRows runs
 * BeforeWork, then StartRecord, SetValue and Write for each row, then AfterWork. Parameterised
 * suites cover quoting, nulls, line-break and delimiter rules, and the five encodings in TXT, CSV
 * and TSV layouts. Other tests cover header text, untyped columns, type changes during an export,
 * empty and large output, reading back with Python's csv module, and writing without an open file.
 */
#include "writers/formats/txt/TxtWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;

struct Column {
  std::string Name;
  TFieldType Type;
};

using Rows = std::vector<std::vector<std::string>>;

// Names are collected into one list that is set after every column's type. Unlike RunWriter in
// TextFormatKit, this gives every column a type.
void Fill(TTxtWriter& w, const std::vector<Column>& columns) {
  TStringList names;
  for (const auto& c : columns) {
    names.Add(c.Name);
    w.SetFieldType(c.Name, c.Type);
  }
  w.SetFieldNames(names);
}

// A UTF-8 CSV file with double quotes, the setting most tests start from.
void SetUpCsv(TTxtWriter& w, const std::string& file) {
  w.SetFileName(file);
  w.SetEncoding("UTF-8");
  w.SetQuote("\"");
  w.SetDelimiter(",");
}

// Values are set by position, so the k-th string of a row goes to column k. An empty Rows still
// runs BeforeWork and AfterWork, which is how the empty-output tests produce a file.
void WriteRows(TTxtWriter& w, const Rows& rows) {
  w.BeforeWork();
  for (const auto& row : rows) {
    w.StartRecord();
    for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
    w.Write();
  }
  w.AfterWork();
}

const std::vector<Column> IdName = {{"ID", ftInteger}, {"Name", ftString}};

// Quote is the quote text, and an empty Quote means none. DelimiterName may be a named delimiter
// such as TAB or WHITESPACE. The four flags go to the setters of the same name, and Expected is
// the whole UTF-8 file.
struct LineCase {
  const char* Label;
  std::string Quote;
  std::string DelimiterName;
  bool Header;
  bool QuotedNumber;
  bool Trailing;
  bool ReplaceCRLF;
  Rows Values;
  std::string Expected;
};

// Lets gtest name a failing parameter by its Label instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Label; }

class TxtWriterLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TxtWriterLines, WritesExactBytes) {
  const LineCase& c = GetParam();
  TempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("out.txt"));
  w.SetEncoding("UTF-8");
  w.SetQuote(c.Quote);
  w.SetDelimiterName(c.DelimiterName);
  w.SetHeader(c.Header);
  w.SetQuotedNumber(c.QuotedNumber);
  w.SetTrailing(c.Trailing);
  w.SetReplaceCRLF(c.ReplaceCRLF);
  Fill(w, IdName);
  WriteRows(w, c.Values);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), c.Expected) << c.Label;
}

// Traced through the cases: a double quote inside a value is doubled but a single quote is not.
// With QuotedNumber off, the ID is written bare, and an empty ID becomes nothing between
// delimiters while an empty Name is still "". With ReplaceCRLF, CRLF and CR each become one space
// and a lone LF is dropped. The last case shows that a bare number keeps its CRLF.
INSTANTIATE_TEST_SUITE_P(
    Cases, TxtWriterLines,
    ::testing::Values(
        LineCase{"header, doubled quote", "\"", ",", true, true, false, true, {{"1", "A\"B"}},
                 "\"ID\",\"Name\"\r\n\"1\",\"A\"\"B\"\r\n"},
        LineCase{"numbers unquoted", "\"", ",", false, false, false, true, {{"1", "A\"B"}},
                 "1,\"A\"\"B\"\r\n"},
        LineCase{"single quote not doubled", "'", ",", false, true, false, true, {{"1", "O'Neil"}},
                 "'1','O'Neil'\r\n"},
        LineCase{"no quote, delimiter in value kept", "", ",", false, true, false, true,
                 {{"1", "A\"B"}, {"2", "x,y"}}, "1,A\"B\r\n2,x,y\r\n"},
        LineCase{"trailing delimiter", "\"", ",", true, true, true, true, {{"1", "A\"B"}},
                 "\"ID\",\"Name\",\r\n\"1\",\"A\"\"B\",\r\n"},
        LineCase{"null quoted", "\"", ",", false, true, false, true, {{"", ""}}, "\"\",\"\"\r\n"},
        LineCase{"null unquoted number", "\"", ",", false, false, false, true, {{"", ""}}, ",\"\"\r\n"},
        LineCase{"line breaks replaced", "\"", ",", false, true, false, true,
                 {{"1", "a\r\nb"}, {"2", "a\nb"}, {"3", "a\rb"}},
                 "\"1\",\"a b\"\r\n\"2\",\"ab\"\r\n\"3\",\"a b\"\r\n"},
        LineCase{"line breaks kept", "\"", ",", false, true, false, false, {{"1", "a\r\nb"}},
                 "\"1\",\"a\r\nb\"\r\n"},
        LineCase{"whitespace delimiter", "", "WHITESPACE", false, true, false, true, {{"1", "x"}}, "1 x\r\n"},
        LineCase{"tab delimiter", "", "TAB", false, true, false, true, {{"1", "x"}}, "1\tx\r\n"},
        LineCase{"multi-character delimiter", "'", "||", false, true, false, true, {{"1", "x"}},
                 "'1'||'x'\r\n"},
        LineCase{"unquoted numbers skip line-break rules", "\"", ",", false, false, false, true,
                 {{"1\r\n", "x"}}, "1\r\n,\"x\"\r\n"}));

// Values are scanned many bytes at a time for the characters that need
// care; each must be found wherever it falls in a long value, next to
// bytes of multi-byte characters too.
TEST(TxtWriter, QuotesAndLineBreaksAreHandledAtEveryOffset) {
  // The filler is 51 bytes of ASCII with one two-byte and one three-byte UTF-8 sequence. Inserting
  // at every one of its 52 offsets puts each special next to, and between the bytes of, a
  // multi-byte character.
  const std::string filler = "abcdefghij\xC3\xBC\xE2\x82\xAC" "klmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  // Builds the expected line for one value: every quote is doubled, and when replacing, CR becomes
  // a space and LF is dropped. For example, a"b gives "a""b" and a CRLF gives a single space.
  auto expect = [](const std::string& v, bool replace) {
    std::string r = "\"";
    for (char c : v) {
      if (c == '"') r += "\"\"";
      else if (replace && c == '\r') r += ' ';
      else if (replace && c == '\n') continue;
      else r += c;
    }
    return r + "\"\r\n";
  };
  for (bool replace : {true, false}) {
    std::vector<std::string> values;
    // Five specials at 52 offsets give 260 values per pass. The doubled quote checks two adjacent
    // hits in one scan.
    for (const std::string special : {"\"", "\r", "\n", "\r\n", "\"\""}) {
      for (size_t at = 0; at <= filler.size(); ++at) {
        std::string v = filler;
        v.insert(at, special);
        values.push_back(v);
      }
    }
    TempDir dir;
    TTxtWriter w;
    SetUpCsv(w, dir.File("out.csv"));
    w.SetReplaceCRLF(replace);
    Fill(w, {{"Text", ftString}});
    Rows rows;
    std::string expected;
    for (const auto& v : values) {
      rows.push_back({v});
      expected += expect(v, replace);
    }
    WriteRows(w, rows);
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), expected) << (replace ? "replacing" : "keeping") << " line breaks";
  }
}

// The header is written inside the quote character exactly as given. The quote in A"B is not
// doubled and the LF in C\nD is kept, unlike the same characters in a value.
TEST(TxtWriter, HeaderNamesAreNeitherEscapedNorCleaned) {
  TempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("h.csv"));
  w.SetEncoding("UTF-8");
  w.SetQuoteChar('"');
  w.SetDelimiter(",");
  w.SetHeader(true);
  Fill(w, {{"A\"B", ftString}, {"C\nD", ftString}});
  WriteRows(w, {});
  EXPECT_EQ(ReadFileBytes(dir.File("h.csv")), "\"A\"B\",\"C\nD\"\r\n");
}

// The Extra column never gets a type. The first record, written while numbers are quoted, comes
// out as text.
TEST(TxtWriter, ColumnWithoutTypeIsRefusedOnlyWhenNumbersAreUnquoted) {
  TempDir dir;
  TTxtWriter w;
  SetUpCsv(w, dir.File("t.txt"));
  TStringList names{"ID", "Extra"};
  w.SetFieldNames(names);
  w.SetFieldType("ID", ftInteger);
  w.BeforeWork();
  w.StartRecord();
  w.SetValue(0, "1");
  w.SetValue(1, "x");
  w.Write();
  // The setting changes in the middle of the export and applies to the next value, with no new
  // BeforeWork.
  w.SetQuotedNumber(false);
  w.StartRecord();
  w.SetValue(0, "2");
  try {
    // With numbers unquoted, SetValue looks up the column's type to decide quoting, and for Extra
    // it throws EConvertError with "Item not found".
    w.SetValue(1, "y");
    FAIL() << "expected an error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Item not found");
  }
  // Index 2 is past the two declared columns, so it also throws.
  EXPECT_THROW(w.SetValue(2, "z"), EConvertError);
  w.AfterWork();
  // Only the first record reaches the file, because the second record is never written.
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")), "\"1\",\"x\"\r\n");
}

TEST(TxtWriter, ColumnsReplacedBetweenItemsTakeNewTypes) {
  // A many-into-one set: one writer, one BeforeWork, new column types per
  // item.
  TempDir dir;
  TTxtWriter w;
  SetUpCsv(w, dir.File("set.csv"));
  w.SetQuotedNumber(false);
  Fill(w, {{"A", ftInteger}});
  w.BeforeWork();
  w.StartRecord();
  w.SetValue(0, "1");
  w.Write();
  TStringList names{"A"};
  // Only the type changes here. The second value comes out quoted, so the type is read for each
  // value and not fixed at BeforeWork.
  w.SetFieldType("A", ftString);
  w.StartRecord();
  w.SetValue(0, "2");
  w.Write();
  w.AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("set.csv")), "1\r\n\"2\"\r\n");
}

// Byte-exact output of every encoding, for TXT (|, '), CSV (, ") and TSV.
struct EncodingCase {
  std::string Encoding;
  std::string Bom;
  // Utf16 selects the two-byte expected form and BigEndian its byte order. The other encodings
  // build their expected bytes from the same UTF-16 text in the test body.
  bool Utf16;
  bool BigEndian;
};

// Serialises each UTF-16 code unit as two bytes, high byte first when be is true. For U+20AC, be
// gives 20 AC and otherwise AC 20. A character outside the BMP is already a surrogate pair in the
// u16string, so it becomes four bytes.
std::string Utf16(const std::u16string& s, bool be) {
  std::string out;
  for (char16_t u : s) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (be) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  }
  return out;
}

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.Encoding; }

class TxtWriterEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TxtWriterEncodings, TxtCsvTsvAreByteExact) {
  const EncodingCase& e = GetParam();
  struct Format {
    const char* Ext;
    std::string Delimiter;
    std::string Quote;
    std::u16string Text;
  };
  // "Zoë" + " €" + a character outside the BMP (U+1F600) in the second row.
  const std::vector<Format> formats = {
      {"txt", "|", "'", u"'ID'|'Name'\r\n'1'|'Zo\u00EB \u20AC'\r\n'2'|'\U0001F600'\r\n"},
      {"csv", ",", "\"", u"\"ID\",\"Name\"\r\n\"1\",\"Zo\u00EB \u20AC\"\r\n\"2\",\"\U0001F600\"\r\n"},
      {"tsv", "TAB", "'", u"'ID'\t'Name'\r\n'1'\t'Zo\u00EB \u20AC'\r\n'2'\t'\U0001F600'\r\n"},
  };
  // Each format gets its own TempDir and writer, so no file or setting carries over from one
  // format to the next.
  for (const auto& f : formats) {
    TempDir dir;
    std::string file = dir.File(std::string("out.") + f.Ext);
    TTxtWriter w;
    w.SetFileName(file);
    w.SetEncoding(e.Encoding);
    w.SetDelimiterName(f.Delimiter);
    w.SetQuote(f.Quote);
    w.SetHeader(true);
    Fill(w, IdName);
    WriteRows(w, {{"1", "Zo\xC3\xAB \xE2\x82\xAC"}, {"2", "\xF0\x9F\x98\x80"}});
    // The expected bytes are the BOM followed by the UTF-16 text in one of three forms: serialised
    // as is, mapped to Windows-1252, or rebuilt as UTF-8.
    std::string expected = e.Bom;
    if (e.Utf16) {
      expected += Utf16(f.Text, e.BigEndian);
    } else if (e.Encoding == "ANSI") {
      // Windows-1252: e-diaeresis EB, euro 80, the emoji has no mapping.
      std::string ansi;
      // Only the characters in these rows need mapping, and ASCII passes through unchanged. The
      // high surrogate gives one '?' and the low surrogate is skipped, so the emoji becomes a
      // single question mark.
      for (char16_t u : f.Text) {
        if (u == 0xEB) ansi += '\xEB';
        else if (u == 0x20AC) ansi += '\x80';
        else if (u >= 0xD800 && u <= 0xDBFF) ansi += '?';
        else if (u >= 0xDC00 && u <= 0xDFFF) continue;
        else ansi += static_cast<char>(u);
      }
      expected += ansi;
    } else {
      std::string utf8;
      // Rebuilds UTF-8 by hand for the three non-ASCII characters in the text. The only surrogate
      // pair is the emoji, so its high half emits the four-byte form and ++i skips the low half.
      for (size_t i = 0; i < f.Text.size(); ++i) {
        char16_t u = f.Text[i];
        if (u == 0xEB) utf8 += "\xC3\xAB";
        else if (u == 0x20AC) utf8 += "\xE2\x82\xAC";
        else if (u >= 0xD800 && u <= 0xDBFF) {
          utf8 += "\xF0\x9F\x98\x80";
          ++i;
        } else utf8 += static_cast<char>(u);
      }
      expected += utf8;
    }
    EXPECT_EQ(ReadFileBytes(file), expected) << e.Encoding << " " << f.Ext;
  }
}

INSTANTIATE_TEST_SUITE_P(All, TxtWriterEncodings,
                         ::testing::Values(EncodingCase{"ANSI", "", false, false},
                                           EncodingCase{"UTF-8", "", false, false},
                                           EncodingCase{"UTF-8 + BOM", "\xEF\xBB\xBF", false, false},
                                           EncodingCase{"Unicode", "\xFF\xFE", true, false},
                                           EncodingCase{"Unicode Big Endian", "\xFE\xFF", true, true}));

TEST(TxtWriter, EmptyExportHoldsOnlyTheByteOrderMark) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ANSI", ""}, {"UTF-8", ""}, {"UTF-8 + BOM", "\xEF\xBB\xBF"},
      {"Unicode", "\xFF\xFE"}, {"Unicode Big Endian", "\xFE\xFF"}};
  for (const auto& [encoding, bom] : cases) {
    TempDir dir;
    TTxtWriter w;
    w.SetFileName(dir.File("e.txt"));
    w.SetEncoding(encoding);
    Fill(w, IdName);
    WriteRows(w, {});
    // The file must exist even when it holds nothing but a possible BOM, so opening it does not
    // wait for a first row.
    EXPECT_TRUE(std::filesystem::exists(dir.File("e.txt")));
    EXPECT_EQ(ReadFileBytes(dir.File("e.txt")), bom) << encoding;
  }
}

// Makes enough UTF-16 output to cross buffer flushes many times. i * 7919 changes the digit count
// from row to row, for example 23757 for i = 3, so rows have different lengths.
TEST(TxtWriter, LargeOutputCrossesBufferFlushesIntact) {
  TempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("big.csv"));
  w.SetEncoding("Unicode");
  w.SetQuote("\"");
  w.SetDelimiter(",");
  Fill(w, IdName);
  Rows rows;
  std::string expectedUtf8;
  for (int i = 0; i < 20000; ++i) {
    std::string name = "n\xC3\xA9" + std::to_string(i * 7919);
    rows.push_back({std::to_string(i), name});
    expectedUtf8 += "\"" + std::to_string(i) + "\",\"" + name + "\"\r\n";
  }
  WriteRows(w, rows);
  std::string expected = "\xFF\xFE";
  // Turns the UTF-8 expectation into UTF-16LE. The only non-ASCII bytes are C3 A9, which become E9
  // 00, with ++i skipping the second byte. Every ASCII byte is followed by a 00.
  for (size_t i = 0; i < expectedUtf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(expectedUtf8[i]);
    if (c == 0xC3) {
      expected += '\xE9';
      expected += '\0';
      ++i;
    } else {
      expected += static_cast<char>(c);
      expected += '\0';
    }
  }
  EXPECT_EQ(ReadFileBytes(dir.File("big.csv")), expected);
}

// CSV as an independent reader sees it.
TEST(TxtWriter, CsvReadsBackWithPythonCsvModule) {
  // The probe checks only the exit status of system. Without python3 the test is skipped rather
  // than failed.
  if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 with its csv module is not available";
  TempDir dir;
  std::string file = dir.File("check.csv");
  TTxtWriter w;
  w.SetFileName(file);
  w.SetEncoding("UTF-8 + BOM");
  w.SetQuote("\"");
  w.SetDelimiter(",");
  w.SetHeader(true);
  w.SetReplaceCRLF(false);
  // The values cover CSV edge cases: an embedded comma, quotes that must be doubled, a CRLF kept
  // because ReplaceCRLF is off, empty fields, and non-ASCII text.
  Fill(w, {{"ID", ftInteger}, {"Text", ftWideString}, {"Price", ftBCD}});
  Rows rows = {{"1", "plain", "1.50"},
               {"2", "comma, inside", "-3"},
               {"3", "say \"hi\"", ""},
               {"4", "two\r\nlines", "0"},
               {"5", "", "1E5"},
               {"6", "\xC3\xBCml\xC3\xA4ut \xE2\x82\xAC", "7"}};
  WriteRows(w, rows);

  std::string script = dir.File("read.py");
  // The script opens the file with utf-8-sig to drop the BOM and with newline='' so the csv module
  // handles the quoted CRLF. It then prints every row, header included, as one JSON list.
  std::ofstream(script) << "import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                           "    json.dump(list(csv.reader(f)), sys.stdout)\n";
  std::string out = dir.File("out.json");
  ASSERT_EQ(std::system(("python3 " + script + " " + file + " > " + out).c_str()), 0);
  // Build the JSON we expect with the same escaping json.dump uses.
  auto jsonString = [](const std::string& s) {
    std::string r = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"') r += "\\\"";
      else if (c == '\r') r += "\\r";
      else if (c == '\n') r += "\\n";
      else if (c == 0xC3 && static_cast<unsigned char>(s[i + 1]) == 0xBC) { r += "\\u00fc"; ++i; }
      else if (c == 0xC3 && static_cast<unsigned char>(s[i + 1]) == 0xA4) { r += "\\u00e4"; ++i; }
      else if (c == 0xE2) { r += "\\u20ac"; i += 2; }
      else r += static_cast<char>(c);
    }
    return r + "\"";
  };
  // The header row comes first because SetHeader(true) is on. Items are separated by ", ", as
  // json.dump writes them.
  std::string expected = "[[\"ID\", \"Text\", \"Price\"]";
  for (const auto& row : rows) {
    expected += ", [";
    for (size_t i = 0; i < row.size(); ++i) expected += (i ? ", " : "") + jsonString(row[i]);
    expected += "]";
  }
  expected += "]";
  EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST(TxtWriter, UnopenedWriterRefusesToWrite) {
  TTxtWriter w;
  w.SetFileName("/nonexistent/never.txt");
  Fill(w, IdName);
  w.StartRecord();
  w.SetValue(0, "1");
  w.SetValue(1, "x");
  // BeforeWork was never called, so no file is open and Write throws EInOutError. AfterWork on the
  // same writer must still return without throwing.
  EXPECT_THROW(w.Write(), EInOutError);
  EXPECT_NO_THROW(w.AfterWork());
}

}  // namespace
}  // namespace rowspill
