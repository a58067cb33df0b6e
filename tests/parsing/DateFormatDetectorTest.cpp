/*
 * Tests the date format detector and its table. Every table row has a sample value that must
 * detect as that row's name, and no row may lack a case. A prefilter must pick the same row as a
 * plain scan of the patterns in order. Ambiguous, quoted, spreadsheet-serial and malformed inputs
 * must give the expected name or kCannotDetect. Row order decides ambiguous values, so each case
 * must be one that no earlier row takes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <vector>
#include <string>

#include "parsing/DateFormatDetector.h"
#include "parsing/DateFormatTable.h"

namespace rowspill {
namespace {

// Pairs a sample text with the row name that Detect must return for it.
struct TDetectCase {
  const char* Value;
  const char* Format;
};

// One value per row of the detection table that no earlier row takes.
const TDetectCase kEveryRow[] = {
    {"25/Dec/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR"},
    {"Dec 25 2020 10:20AM", "mon dd yyyy hh:miAM"},
    {"12/25/2020", "mm/dd/yyyy"},
    {"2020.12.25", "yyyy.mm.dd"},
    {"25/12/2020", "dd/mm/yyyy"},
    {"25.12.2020", "dd.mm.yyyy"},
    {"25-12-2020", "dd-mm-yyyy"},
    {"25 Dec 2020", "dd mon yyyy"},
    {"Dec 25, 2020", "mon dd, yyyy"},
    {"10:20:30", "hh24:mi:ss"},
    {"Dec 25 2020 10:20:30:123AM", "mon dd yyyy hh:mi:ss:fffAM"},
    {"12-25-2020", "mm-dd-yyyy"},
    {"2020/12/25", "yyyy/mm/dd"},
    {"20201225", "yyyymmdd"},
    {"20201225102030", "yyyymmddhh24miss"},
    {"25 Dec 2020 10:20:30:123", "dd mon yyyy hh24:mi:ss:fff"},
    {"10:20:30:123", "hh24:mi:ss:fff"},
    {"10:20:30.1", "hh24:mi:ss.f"},
    {"10:20:30.12", "hh24:mi:ss.ff"},
    {"10:20:30.123", "hh24:mi:ss.fff"},
    {"10:20:30.1234", "hh24:mi:ss.ffff"},
    {"10:20:30.12345", "hh24:mi:ss.fffff"},
    {"10:20:30.123456", "hh24:mi:ss.ffffff"},
    {"10:20:30.1234567", "hh24:mi:ss.fffffff"},
    {"10:20:30 PM", "hh24:mi:ss AM"},
    {"2020-12-25 10:20:30", "yyyy-mm-dd hh24:mi:ss"},
    {"2020-12-25 10:20", "yyyy-mm-dd hh24:mi"},
    {"20201225 10:20:30", "yyyymmdd hh24:mi:ss"},
    {"2020-12-25 10:20:30.1", "yyyy-mm-dd hh24:mi:ss.f"},
    {"2020-12-25 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff"},
    {"2020-12-25 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff"},
    {"2020-12-25 10:20:30.1234", "yyyy-mm-dd hh24:mi:ss.ffff"},
    {"2020-12-25 10:20:30.12345", "yyyy-mm-dd hh24:mi:ss.fffff"},
    {"2020-12-25T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff"},
    {"2020.12.25 10:20:30.123", "yyyy.mm.dd hh24:mi:ss.fff"},
    {"2020 12 25 10:20:30", "yyyy mm dd hh24:mi:ss"},
    {"12/25/20", "mm/dd/yy"},
    {"20.12.25", "yy.mm.dd"},
    {"25/12/20", "dd/mm/yy"},
    {"25.12.45", "dd.mm.yy"},
    {"25-12-45", "dd-mm-yy"},
    {"25 Dec 20", "dd mon yy"},
    {"Dec 25, 20", "mon dd, yy"},
    {"12-25-20", "mm-dd-yy"},
    {"45/12/25", "yy/mm/dd"},
    {"201225", "yymmdd"},
    {"202012", "yyyymm"},
    {"2020-12", "yyyy-mm"},
    {"12/25/20 10:20:30 PM", "mm/dd/yy hh:mi:ss AM"},
    {"2020-12-25", "yyyy-mm-dd"},
    {"25/12/2020 10:20:30", "dd/mm/yyyy hh24:mi:ss"},
    {"12.25.2020 10.20.30", "mm.dd.yyyy hh24.mi.ss"},
    {"2020/12/25 10:20", "yyyy/mm/dd hh24:mi"},
    {"25/12/2020 10:20", "dd/mm/yyyy hh24:mi"},
    {"25-Dec-20", "dd-mon-yy"},
    {"2020/12/25 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss"},
    {"2020-12-25 PM 10:20:30", "yyyy-mm-dd AM hh:mi:ss"},
    {"2020-12-25-10.20.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {"2020-12-25 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
    {"2020-12-25 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {"2020-12-25 10:20:30.12345678", "yyyy-mm-dd hh24:mi:ss.ffffffff"},
    {"2020-12-25 10:20:30.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
    {"2020-12-25 10:20:30 +01:00", "yyyy-mm-dd hh24:mi:ss TZR"},
    {"2020-12-25 10:20:30.1 +01:00", "yyyy-mm-dd hh24:mi:ss.f TZR"},
    {"2020-12-25 10:20:30.12 +01:00", "yyyy-mm-dd hh24:mi:ss.ff TZR"},
    {"2020-12-25 10:20:30.123 +01:00", "yyyy-mm-dd hh24:mi:ss.fff TZR"},
    {"2020-12-25 10:20:30.1234 +01:00", "yyyy-mm-dd hh24:mi:ss.ffff TZR"},
    {"2020-12-25 10:20:30.12345 +01:00", "yyyy-mm-dd hh24:mi:ss.fffff TZR"},
    {"2020-12-25 10:20:30.123456 +01:00", "yyyy-mm-dd hh24:mi:ss.ffffff TZR"},
    {"2020-12-25 10:20:30.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {"2020-12-25 10:20:30.123456+01:00", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
    {"Fri, 25 Dec 2020", "dy, dd mon yyyy"},
    {"Fri, 25 Dec 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {"Fri Dec 25 2020 10:20:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
    {"Fri Dec 25 10:20:30 +0100 2020", "dy mon dd hh24:mi:ss TZR yyyy"},
    {"ISODate(\"2020-12-25T10:20:30.000Z\")", "ISODate"},
    {"2020-12-25 10:20:30+01:00", "yyyy-mm-dd hh24:mi:ssTZR"},
    {"2020-12-25 10:20:30Z", "yyyy-mm-dd hh24:mi:ssZ"},
    {"2020-12-25T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"},
    {"2020-12-25T10:20:30.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
    {"2020-12-25T10:20:30.123456Z", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
    {"2020-12-25T10:20:30.123456", "yyyy-mm-ddThh24:mi:ss.ffffff"},
    {"2020-12-25T10:20:30", "yyyy-mm-ddThh24:mi:ss"},
    {"2020-12-25T10:20:30+01:00", "yyyy-mm-ddThh24:mi:ssTZR"},
    {"2020-12-25T10:20:30.123+01:00", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
    {"25.12.2020.", "dd.mm.yyyy."},
    {"25.12.2020. 10:20:30", "dd.mm.yyyy. hh24:mi:ss"},
    {"25.12.2020 10:20:30", "dd.mm.yyyy hh24:mi:ss"},
    {"2020/12/25 10:20:30", "yyyy/mm/dd hh24:mi:ss"},
    {"12/25/20 10:20:30", "mm/dd/yy hh24:mi:ss"},
    {"25-12-20 10:20", "dd-mm-yy hh24:mi"},
    {"12/25/2020 10:20:30 PM", "mm/dd/yyyy hh:mi:ss AM"},
    {"25/12/2020 10:20:30 PM", "dd/mm/yyyy hh:mi:ss AM"},
    {"12/25/20 10:20 PM", "mm/dd/yy hh:mi AM"},
    {"25/12/2020 10.20", "dd/mm/yyyy hh24.mi"},
    {"2020_12_25_10:20:30", "yyyy_mm_dd_hh24:mi:ss"},
    {"2020_12_25 10:20:30", "yyyy_mm_dd hh24:mi:ss"},
    {"2020_12_25 10_20_30", "yyyy_mm_dd hh24_mi_ss"},
    {"2020:12:25", "yyyy:mm:dd"},
    {"2020:12:25 10:20:30", "yyyy:mm:dd hh24:mi:ss"},
    {"2020:12:25 10:20:30+01:00", "yyyy:mm:dd hh24:mi:ssTZR"},
    {"2020-12-25 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
    {"0.5", "Excel Time"},
    {"43831", "Excel Date"},
    {"43831.25", "Excel DateTime"},
};

// Checks both directions: each case detects as its own format, and each row name in
// DateFormatTable appears among the cases. A row added to the table without a case here fails the
// second loop.
TEST(DateFormatDetector, DetectsEveryRowOfTheTable) {
  TDateFormatDetector detector;
  std::set<std::string> covered;
  for (const TDetectCase& c : kEveryRow) {
    EXPECT_EQ(detector.Detect(c.Value), c.Format) << "value: " << c.Value;
    covered.insert(c.Format);
  }
  for (const TDateFormatEntry& e : DateFormatTable()) {
    EXPECT_TRUE(covered.count(std::string(e.Name))) << "row without a case: " << e.Name;
  }
}

// Reference scan with no prefilter: returns the index of the first row whose pattern Search
// succeeds on the text, or -1 when none does. FirstMatchingDateFormat is compared against it.
int FirstMatchRowByRow(std::string_view text) {
  for (std::size_t i = 0; i < DateFormatTable().size(); ++i) {
    if (DateFormatPattern(i).Search(text)) return static_cast<int>(i);
  }
  return -1;
}

TEST(DateFormatDetector, PrefilterNeverChangesTheFirstMatch) {
  // The filter skips patterns by the characters of the text; it must pick
  // the same row as trying every pattern in order. Checked on the table's
  // own values, on mutations of them and on random texts.
  std::mt19937 rng(12345);
  // Mixes digits, separators, the upper-case letters of month, weekday, AM/PM and zone words,
  // quotes, a tab and a lower-case x. Random edits can therefore make or break the words and
  // separators the patterns look for.
  const std::string alphabet = "0123456789 /-.:,_+|TZAPMDECJANUTGOSIR()\"'\tx";
  std::vector<std::string> texts;
  for (const TDetectCase& c : kEveryRow) {
    std::string v(c.Value);
    // Upper-cased, so letters inserted from the upper-case alphabet blend with the value's own
    // letters. Both sides of the comparison search this same text.
    for (char& ch : v) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    texts.push_back(v);
    // Makes 40 one-character edits per value: replace, delete or insert at a random position.
    // rng() % m.size() is well defined because every case value is non-empty and m is reset to v
    // for each edit.
    for (int k = 0; k < 40; ++k) {
      std::string m = v;
      std::size_t pos = rng() % m.size();
      switch (rng() % 3) {
        case 0: m[pos] = alphabet[rng() % alphabet.size()]; break;
        case 1: m.erase(pos, 1); break;
        default: m.insert(pos, 1, alphabet[rng() % alphabet.size()]); break;
      }
      texts.push_back(m);
    }
  }
  // Makes 20000 random texts, each 1 to 24 characters long (1 + rng() % 24).
  for (int k = 0; k < 20000; ++k) {
    std::string r;
    std::size_t len = 1 + rng() % 24;
    for (std::size_t i = 0; i < len; ++i) r.push_back(alphabet[rng() % alphabet.size()]);
    texts.push_back(r);
  }
  std::size_t matched = 0;
  for (const std::string& t : texts) {
    int expected = FirstMatchRowByRow(t);
    // Counts texts on which at least one row matches, so the final check can tell whether matches
    // were exercised.
    matched += expected >= 0;
    // ASSERT stops at the first disagreement and prints the text that caused it.
    ASSERT_EQ(FirstMatchingDateFormat(t), expected) << t;
  }
  // Requires more matching texts than there are cases. This keeps the comparison from passing only
  // on texts where both sides return -1.
  EXPECT_GT(matched, std::size(kEveryRow));
}

// The earliest fitting row wins. mm/dd/yyyy precedes dd/mm/yyyy, so "05/01/2020" reads month
// first, while "25/01/2020" cannot be month 25 and falls through. "202012" read as yymmdd would
// give month 20, so it falls to yyyymm.
TEST(DateFormatDetector, OrderDecidesAmbiguousValues) {
  TDateFormatDetector d;
  EXPECT_EQ(d.Detect("2020-01-05"), "yyyy-mm-dd");
  EXPECT_EQ(d.Detect("05/01/2020"), "mm/dd/yyyy");  // month first wins
  EXPECT_EQ(d.Detect("25/01/2020"), "dd/mm/yyyy");
  EXPECT_EQ(d.Detect("201225"), "yymmdd");  // six digits before the serial forms
  EXPECT_EQ(d.Detect("202012"), "yyyymm");
}

// Detect trims surrounding spaces and strips enclosing double quotes, single quotes, or both
// nested. Lower-case "t" and "z" still select the row written with T and Z.
TEST(DateFormatDetector, PreparesTextBeforeMatching) {
  TDateFormatDetector d;
  EXPECT_EQ(d.Detect("  \"2020-01-05\"  "), "yyyy-mm-dd");
  EXPECT_EQ(d.Detect("'2020-01-05'"), "yyyy-mm-dd");
  EXPECT_EQ(d.Detect("\"'2020-01-05'\""), "yyyy-mm-dd");
  EXPECT_EQ(d.Detect("2020-01-05t10:20:30z"), "yyyy-mm-ddThh24:mi:ssZ");
  // A quote inside that is not doubled: not one quoted text.
  EXPECT_EQ(d.Detect("\"2020\"-01-05\""), kCannotDetect);
}

// The three serial rows sit at the end of kEveryRow, so they only see values that no date layout
// took. A bare fraction is a time, a whole number a date, and a number with a fraction a date and
// time.
TEST(DateFormatDetector, SpreadsheetFormsTriedOnRawValue) {
  TDateFormatDetector d;
  EXPECT_EQ(d.Detect("0.5"), "Excel Time");
  EXPECT_EQ(d.Detect("43831"), "Excel Date");
  EXPECT_EQ(d.Detect("43831.25"), "Excel DateTime");
  EXPECT_EQ(d.Detect("123456.5"), kCannotDetect);  // more than five digits
}

// Empty, word-only, separator-only, non-ASCII-digit and invalid UTF-8 inputs all give
// kCannotDetect. The three 300000-character texts are long runs of digits, of letters, and of
// "12:30 Dec " repeated 30000 times, and none of them may be detected.
TEST(DateFormatDetector, BadInputCannotBeDetected) {
  TDateFormatDetector d;
  const std::string huge(300000, '7');
  const std::string hugeWord(300000, 'x');
  std::string hugeMixed;
  for (int i = 0; i < 30000; ++i) hugeMixed += "12:30 Dec ";
  const char* bad[] = {"", "hello", "   ", "/", "-", ":", "..", "2020-13-01x",
                       "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA0-01-05",  // Arabic-Indic digits
                       "２０２０-01-05",                           // full-width digits
                       "\xFF\xFE\x80"};                            // not UTF-8
  for (const char* v : bad) EXPECT_EQ(d.Detect(v), kCannotDetect) << v;
  EXPECT_EQ(d.Detect(huge), kCannotDetect);
  EXPECT_EQ(d.Detect(hugeWord), kCannotDetect);
  EXPECT_EQ(d.Detect(hugeMixed), kCannotDetect);
}

// Patterns bound the field values. Month 13 and minute 61 fit no row, so detection fails instead
// of choosing another layout.
TEST(DateFormatDetector, MonthOutOfRangeIsNotADate) {
  TDateFormatDetector d;
  EXPECT_EQ(d.Detect("2020-13-01"), kCannotDetect);
  EXPECT_EQ(d.Detect("24:61:00"), kCannotDetect);
}

}  // namespace
}  // namespace rowspill
