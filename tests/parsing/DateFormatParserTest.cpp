/*
 * Tests reading dates and times by named layouts. ParseDateTime fills a TDateTimeValue, or yields
 * 1900-01-01 when the text does not match. TryParseDateTime reports NoMatch or OutOfRange.
 * DetectFormat, and the layout name "detect per record", choose the layout from the value itself.
 * Column detection, locale name translation and the file matcher build on the same parser;
 * TMsSqlDateFormatParser speaks the database notation.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "parsing/DateFormatMatcher.h"
#include "parsing/DateFormatParser.h"
#include "parsing/DateLocaleTranslator.h"
#include "parsing/DatabaseDateFormatParsers.h"

namespace rowspill {
namespace {

// Builds the expected value in the order year, month, day, hour, minute, second, millisecond, with
// the time parts defaulting to 0.
TDateTimeValue Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return TDateTimeValue{y, mo, d, h, mi, s, ms};
}

struct TParseCase {
  const char* Value;
  const char* Format;
  TDateTimeValue Expected;
};

// Worked examples. "20201225103000" splits as 2020|12|25|10|30|00. "mon" accepts both "Dec" and
// "December". Time-only layouts get the date 1900-01-01, and "yyyymm" sets the day to 1.
TEST(ParseDateTime, ReadsFieldsByTheirTokens) {
  const TParseCase cases[] = {
      {"25/12/2020", "dd/mm/yyyy", Dt(2020, 12, 25)},
      {"25 Dec 2020", "dd mon yyyy", Dt(2020, 12, 25)},
      {"25 December 2020", "dd mon yyyy", Dt(2020, 12, 25)},
      {"2020-12-25 10:20:30", "yyyy-mm-dd hh24:mi:ss", Dt(2020, 12, 25, 10, 20, 30)},
      {"20201225103000", "yyyymmddhh24miss", Dt(2020, 12, 25, 10, 30, 0)},
      {"12/25/20", "mm/dd/yy", Dt(2020, 12, 25)},
      {"99.12.31", "yy.mm.dd", Dt(2099, 12, 31)},  // "yy" is always 20yy
      {"202012", "yyyymm", Dt(2020, 12, 1)},
      {"10:20:30", "hh24:mi:ss", Dt(1900, 1, 1, 10, 20, 30)},
      // Offsets repeat the hour and minute fragments; the first ones count.
      {"25/Dec/2020:10:20:30 +0530", "dd/mon/yyyy:hh24:mi:ss TZR", Dt(2020, 12, 25, 10, 20, 30)},
      {"Fri Dec 25 10:20:30 +0100 2020", "dy mon dd hh24:mi:ss TZR yyyy", Dt(2020, 12, 25, 10, 20, 30)},
      // The name reads day-month-year, whatever the field shapes allow.
      {"25-12-20 10:20", "dd-mm-yy hh24:mi", Dt(2020, 12, 25, 10, 20)},
  };
  TDateFormatParser p;
  for (const TParseCase& c : cases) EXPECT_EQ(p.ParseDateTime(c.Value, c.Format), c.Expected) << c.Value;
}

// Fraction digits are scaled to milliseconds: ".5" becomes 500 and ".12" becomes 120. Digits after
// the third are cut, not rounded, so ".9999999" gives 999.
TEST(ParseDateTime, FractionsScaleByDigitCount) {
  TDateFormatParser p;
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f").Millisecond, 500);
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff"),
            Dt(2020, 12, 25, 10, 20, 30, 120));
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff").Millisecond, 123);
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff").Millisecond, 123);
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.9999999", "yyyy-mm-dd hh24:mi:ss.fffffff").Millisecond, 999);
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff"),
            Dt(2020, 12, 25, 10, 20, 30, 123));
}

struct TReaderFormCase {
  const char* Value;
  const char* Format;
  TDateTimeValue Expected;
};

// The database layer writes dates and times without trailing fraction zeros
// (1 to 7 digits, none for a whole second) and datetimeoffset with
// " +hh:mm"; every such text has a layout of its own, read to the
// millisecond (later digits cut, the offset read past).
TEST(ParseDateTime, ReadsEveryTextTheDatabaseLayerWrites) {
  // Cutting shows in ".0625", which gives 62, and in ".000001", which gives 0. Dates as early as
  // year 1 and as late as 9999-12-31 are read.
  const TReaderFormCase cases[] = {
      {"2024-02-09", "yyyy-mm-dd", Dt(2024, 2, 9)},
      {"13:45:07", "hh24:mi:ss", Dt(1900, 1, 1, 13, 45, 7)},
      {"13:45:07.5", "hh24:mi:ss.f", Dt(1900, 1, 1, 13, 45, 7, 500)},
      {"13:45:07.25", "hh24:mi:ss.ff", Dt(1900, 1, 1, 13, 45, 7, 250)},
      {"13:45:07.125", "hh24:mi:ss.fff", Dt(1900, 1, 1, 13, 45, 7, 125)},
      {"13:45:07.0625", "hh24:mi:ss.ffff", Dt(1900, 1, 1, 13, 45, 7, 62)},
      {"13:45:07.99999", "hh24:mi:ss.fffff", Dt(1900, 1, 1, 13, 45, 7, 999)},
      {"23:59:59.000001", "hh24:mi:ss.ffffff", Dt(1900, 1, 1, 23, 59, 59, 0)},
      {"00:00:00.1234567", "hh24:mi:ss.fffffff", Dt(1900, 1, 1, 0, 0, 0, 123)},
      // smalldatetime, datetime and datetime2 share one form.
      {"2024-02-09 13:45:00", "yyyy-mm-dd hh24:mi:ss", Dt(2024, 2, 9, 13, 45, 0)},
      {"2024-02-09 13:45:07.3", "yyyy-mm-dd hh24:mi:ss.f", Dt(2024, 2, 9, 13, 45, 7, 300)},
      {"2024-02-09 13:45:07.07", "yyyy-mm-dd hh24:mi:ss.ff", Dt(2024, 2, 9, 13, 45, 7, 70)},
      {"2024-02-09 13:45:07.003", "yyyy-mm-dd hh24:mi:ss.fff", Dt(2024, 2, 9, 13, 45, 7, 3)},
      {"2024-02-09 13:45:07.1234", "yyyy-mm-dd hh24:mi:ss.ffff", Dt(2024, 2, 9, 13, 45, 7, 123)},
      {"2024-02-09 13:45:07.00501", "yyyy-mm-dd hh24:mi:ss.fffff", Dt(2024, 2, 9, 13, 45, 7, 5)},
      {"2024-02-09 13:45:07.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", Dt(2024, 2, 9, 13, 45, 7, 123)},
      {"9999-12-31 23:59:59.9999999", "yyyy-mm-dd hh24:mi:ss.fffffff", Dt(9999, 12, 31, 23, 59, 59, 999)},
      {"2024-02-09 13:45:07.12345678", "yyyy-mm-dd hh24:mi:ss.ffffffff", Dt(2024, 2, 9, 13, 45, 7, 123)},
      {"2024-02-09 13:45:07.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff", Dt(2024, 2, 9, 13, 45, 7, 123)},
      {"2024-02-09 13:45:07 +02:00", "yyyy-mm-dd hh24:mi:ss TZR", Dt(2024, 2, 9, 13, 45, 7)},
      {"2024-02-09 13:45:07.5 -05:00", "yyyy-mm-dd hh24:mi:ss.f TZR", Dt(2024, 2, 9, 13, 45, 7, 500)},
      {"2024-02-09 13:45:07.25 +14:00", "yyyy-mm-dd hh24:mi:ss.ff TZR", Dt(2024, 2, 9, 13, 45, 7, 250)},
      {"2024-02-09 13:45:07.125 +00:00", "yyyy-mm-dd hh24:mi:ss.fff TZR", Dt(2024, 2, 9, 13, 45, 7, 125)},
      {"2024-02-09 13:45:07.0625 -12:00", "yyyy-mm-dd hh24:mi:ss.ffff TZR", Dt(2024, 2, 9, 13, 45, 7, 62)},
      {"0001-01-01 00:00:00.00001 +05:30", "yyyy-mm-dd hh24:mi:ss.fffff TZR", Dt(1, 1, 1, 0, 0, 0, 0)},
      {"2024-02-09 13:45:07.999999 +01:00", "yyyy-mm-dd hh24:mi:ss.ffffff TZR", Dt(2024, 2, 9, 13, 45, 7, 999)},
      {"2024-02-09 13:45:07.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", Dt(2024, 2, 9, 13, 45, 7, 123)},
  };
  TDateFormatParser p;
  // Each value is checked three ways: the detected name, a parse by that name, and a parse through
  // per-record detection.
  for (const TReaderFormCase& c : cases) {
    // DetectFormat returns the detector's row name in hh24 notation, which is also a valid layout
    // for ParseDateTime.
    EXPECT_EQ(p.DetectFormat(c.Value), c.Format) << c.Value;
    EXPECT_EQ(p.ParseDateTime(c.Value, c.Format), c.Expected) << c.Value;
    // Read through the layout the detector picks, as a column's values are.
    EXPECT_EQ(p.ParseDateTime(c.Value, "detect per record"), c.Expected) << c.Value;
  }
}

// With hh and an AM marker, 12 AM becomes hour 0, 12 PM stays 12, and 1 PM becomes 13. The marker
// is matched regardless of case ("pm").
TEST(ParseDateTime, TwelveHourClock) {
  TDateFormatParser p;
  const char* f = "mm/dd/yyyy hh:mi:ss AM";
  EXPECT_EQ(p.ParseDateTime("12/25/2020 12:05:00 AM", f).Hour, 0);
  EXPECT_EQ(p.ParseDateTime("12/25/2020 01:05:00 AM", f).Hour, 1);
  EXPECT_EQ(p.ParseDateTime("12/25/2020 12:05:00 PM", f).Hour, 12);
  EXPECT_EQ(p.ParseDateTime("12/25/2020 01:05:00 PM", f).Hour, 13);
  EXPECT_EQ(p.ParseDateTime("12/25/2020 11:05:00 pm", f).Hour, 23);
}

// The database parser accepts "nnn" for milliseconds, and accepts a layout written in upper case.
TEST(ParseDateTime, AcceptsDatabaseNotation) {
  TMsSqlDateFormatParser p;
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30.123", "yyyy-mm-dd hh:mi:ss.nnn"),
            Dt(2020, 12, 25, 10, 20, 30, 123));
  EXPECT_EQ(p.ParseDateTime("2020-12-25 10:20:30", "YYYY-MM-DD HH:MI:SS"), Dt(2020, 12, 25, 10, 20, 30));
}

// A text that does not match the layout, an empty text, or an unknown layout name does not throw.
// Each yields 1900-01-01 at midnight.
TEST(ParseDateTime, UnmatchedValueGives1900) {
  TDateFormatParser p;
  EXPECT_EQ(p.ParseDateTime("x", "dd/mm/yyyy"), Dt(1900, 1, 1));
  EXPECT_EQ(p.ParseDateTime("", "dd/mm/yyyy"), Dt(1900, 1, 1));
  EXPECT_EQ(p.ParseDateTime("25/12/2020", "no such format"), Dt(1900, 1, 1));
  TDateTimeValue v;
  EXPECT_EQ(p.TryParseDateTime("x", "dd/mm/yyyy", v), TDateParseStatus::NoMatch);
}

// Separates texts that fit the pattern but fail the calendar (OutOfRange, where ParseDateTime
// throws EConvertError) from texts the pattern rejects (NoMatch). 2021 is not divisible by 4, so
// 29/02/2021 is out of range. "Foo" fits the word slot but names no month.
TEST(ParseDateTime, ImpossibleDatesAreErrorsNotOtherDates) {
  TDateFormatParser p;
  struct TBad {
    const char* Value;
    const char* Format;
  };
  const TBad bad[] = {
      {"30/02/2020", "dd/mm/yyyy"},               // 30 February
      {"29/02/2021", "dd/mm/yyyy"},               // not a leap year
      {"31/04/2020", "dd/mm/yyyy"},               // April has 30 days
      {"00/01/2020", "dd/mm/yyyy"},               // day 0
      {"24:00:00", "hh24:mi:ss"},                 // hour 24 does not exist
      {"25 Foo 2020", "dd mon yyyy"},             // no month name
  };
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    TDateTimeValue v;
    EXPECT_EQ(p.TryParseDateTime(bad[i].Value, bad[i].Format, v), TDateParseStatus::OutOfRange) << bad[i].Value;
    EXPECT_THROW(p.ParseDateTime(bad[i].Value, bad[i].Format), EConvertError) << bad[i].Value;
  }
  // If nothing is thrown this block checks nothing; the EXPECT_THROW above already covers that
  // case.
  try {
    p.ParseDateTime("30/02/2020", "dd/mm/yyyy");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'30/02/2020' is not a valid date and time");
  }
  // Month 13 and minute 61 never match the patterns at all.
  TDateTimeValue v;
  EXPECT_EQ(p.TryParseDateTime("25/13/2020", "dd/mm/yyyy", v), TDateParseStatus::NoMatch);
  EXPECT_EQ(p.TryParseDateTime("24:61:00", "hh24:mi:ss", v), TDateParseStatus::NoMatch);
  // A 300000-digit text and Arabic-Indic digits both fail to match, rather than overflowing or
  // being read as digits.
  EXPECT_EQ(p.TryParseDateTime(std::string(300000, '1'), "yyyymmdd", v), TDateParseStatus::NoMatch);
  EXPECT_EQ(p.TryParseDateTime("\xD9\xA2\xD9\xA5/12/2020", "dd/mm/yyyy", v), TDateParseStatus::NoMatch);
}

// ISODate reads the ISO text inside the wrapper. Excel serial 43831 is 2020-01-01, and .25 of a
// day is 06:00. Trailing spaces after a value are ignored.
TEST(ParseDateTime, WrappedAndSerialForms) {
  TDateFormatParser p;
  EXPECT_EQ(p.ParseDateTime("ISODate(\"2020-12-25T10:20:30.250Z\")", "ISODate"),
            Dt(2020, 12, 25, 10, 20, 30, 250));
  EXPECT_EQ(p.ParseDateTime("43831.25", "Excel DateTime"), Dt(2020, 1, 1, 6, 0, 0));
  EXPECT_EQ(p.ParseDateTime("43831", "Excel Date"), Dt(2020, 1, 1));
  EXPECT_EQ(p.ParseDateTime("2020-12-25", "detect per record"), Dt(2020, 12, 25));
  EXPECT_EQ(p.ParseDateTime("2020-12-25          ", "yyyy-mm-dd"), Dt(2020, 12, 25));
}

// The constructor takes the AM word, the PM word and twelve month names from January to December.
// TranslateMonthNames gives the lower-case English abbreviation ("Dez." becomes "dec").
// MonthNamesToNumbers gives the unpadded month number ("März" becomes 3).
TEST(DateLocaleTranslator, TranslatesLocalNames) {
  TDateLocaleTranslator t("vorm.", "nachm.",
                          {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sep.", "Okt.", "Nov.", "Dez."});
  EXPECT_TRUE(t.HasLocalMonthName("25 Dez. 2020"));
  EXPECT_FALSE(t.HasLocalMonthName("25 Dec 2020"));
  EXPECT_EQ(t.TranslateMonthNames(std::string_view("25 Dez. 2020")), "25 dec 2020");
  EXPECT_EQ(t.MonthNamesToNumbers(std::string_view("3 März 2020")), "3 3 2020");
  EXPECT_TRUE(t.HasLocalAmPm("10:20 nachm."));
  EXPECT_EQ(t.TranslateAmPm(std::string_view("10:20 nachm.")), "10:20 PM");
}

// The default translator maps English names in any case, full names and "Sept" to unpadded numbers
// ("Jan" becomes "1").
TEST(DateLocaleTranslator, MonthNamesToNumbers) {
  TDateLocaleTranslator t;
  EXPECT_EQ(t.MonthNamesToNumbers(std::string_view("2020-Jan-05")), "2020-1-05");
  EXPECT_EQ(t.MonthNamesToNumbers(std::string_view("DEC")), "12");
  EXPECT_EQ(t.MonthNamesToNumbers(std::string_view("2020-December-25")), "2020-12-25");
  EXPECT_EQ(t.MonthNamesToNumbers(std::string_view("Sept 5")), "9 5");
}

// Skips empty and N/A cells (in any case) and judges by the last remaining cell. If that cell
// cannot be detected, the result is the default even when an earlier cell was a date. If the first
// row lacks the column, the result is the default; shorter later rows are skipped.
TEST(DateFormatParser, ColumnDetectionTakesTheLastUsableText) {
  TMsSqlDateFormatParser p;
  const std::string def = "yyyy-mm-dd hh:mi:ss";
  EXPECT_EQ(p.DefaultFormat(), def);
  EXPECT_EQ(p.DetectColumnFormat({{"N/A"}, {""}, {"n/a"}}, 0), def);
  EXPECT_EQ(p.DetectColumnFormat({{"2020-01-05"}, {"hello"}}, 0), def);
  EXPECT_EQ(p.DetectColumnFormat({{"hello"}, {"2020-12-25 10:20:30.123"}, {"N/A"}}, 0), "yyyy-mm-dd hh:mi:ss.nnn");
  EXPECT_EQ(p.DetectColumnFormat({}, 0), def);
  EXPECT_EQ(p.DetectColumnFormat({{"a"}, {"b", "2020-01-05"}}, 1), def);  // beyond the first row
  EXPECT_EQ(p.DetectColumnFormat({{"a", "x"}, {"b"}, {"c", "25/12/2020"}}, 1), "dd/mm/yyyy");

  // The name form returns detector names, "CANNOT DETECT" when no usable cell exists, and "Cannot
  // Detect" when the last cell cannot be detected.
  EXPECT_EQ(p.DetectColumnFormatName({}, 0), "CANNOT DETECT");
  EXPECT_EQ(p.DetectColumnFormatName({{""}, {""}}, 0), "CANNOT DETECT");
  EXPECT_EQ(p.DetectColumnFormatName({{"2020-12-25 10:20:30.123"}, {""}}, 0), "yyyy-mm-dd hh24:mi:ss.fff");
  EXPECT_EQ(p.DetectColumnFormatName({{"2020-12-25"}, {"nope"}}, 0), "Cannot Detect");
}

// Maps the detected layout to database notation and falls back to DefaultFormat for undetectable
// text such as "12:30:45.5.5".
TEST(DateFormatParser, DetectDBFormatFallsBackToDefault) {
  TMsSqlDateFormatParser p;
  EXPECT_EQ(p.DetectDBFormat("2020-12-25 10:20:30"), "yyyy-mm-dd hh:mi:ss");
  EXPECT_EQ(p.DetectDBFormat("12:30:45.5.5"), "yyyy-mm-dd hh:mi:ss");
  EXPECT_EQ(p.DetectDBFormat("25/12/2020"), "dd/mm/yyyy");
}

// The file matcher returns "" for yyyymm values, Excel serials and undetectable text, and returns
// the database layout for other dates. The base TDateFormatMatcher returns "" even for a date, and
// so does a matcher with a null parser.
TEST(DateFormatMatcher, FileMatcherSkipsSerialAndYearMonthColumns) {
  TMsSqlDateFormatParser p;
  TFileDateFormatMatcher m(&p);
  EXPECT_EQ(m.MatchColumnFormat("Born", 0, {{"202012"}, {"202101"}}), "");
  EXPECT_EQ(m.MatchColumnFormat("Born", 0, {{"43831"}}), "");
  EXPECT_EQ(m.MatchColumnFormat("Born", 0, {{"43831.5"}}), "");
  EXPECT_EQ(m.MatchColumnFormat("Born", 0, {{"hello"}}), "");
  EXPECT_EQ(m.MatchColumnFormat("Born", 0, {{"2020-12-25 10:20:30.123"}}), "yyyy-mm-dd hh:mi:ss.nnn");
  TDateFormatMatcher never(&p);
  EXPECT_EQ(never.MatchColumnFormat("Born", 0, {{"2020-12-25"}}), "");
  TFileDateFormatMatcher noParser(nullptr);
  EXPECT_EQ(noParser.MatchColumnFormat("Born", 0, {{"2020-12-25"}}), "");
}

// The choices hold 106 entries: "Auto Detect" first, then the table rows in database notation
// (hh24 becomes hh), ending with the last serial row.
TEST(DateFormatParser, FormatChoicesStartWithAutoDetect) {
  TMsSqlDateFormatParser p;
  const auto& choices = p.FormatChoices();
  ASSERT_EQ(choices.size(), 106u);
  EXPECT_EQ(choices[0], "Auto Detect");
  EXPECT_EQ(choices[1], "dd/mon/yyyy:hh:mi:ss TZR");
  EXPECT_EQ(choices.back(), "Excel DateTime");
}

}  // namespace
}  // namespace rowspill
