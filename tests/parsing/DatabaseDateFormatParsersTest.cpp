/*
 * Checks the date-format parsers for each database type: the factories that build them by class
 * name or by database name, how shared format names turn into each database's own notation, and
 * how date text is rewritten into literals the target reads. Most tests get a parser through the
 * Parser helper, call ToDBNotation on a shared format name, and pass either that notation or the
 * original name to ConvertValue. ToDBFunctionFormat is checked on the notation that ToDBNotation
 * returns. DetectFormat links the value layouts of the database layer to their format names. Text
 * that does not fit its format comes back unchanged, and no input may make the output longer than
 * the input plus 32 bytes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "parsing/DatabaseDateFormatParsers.h"
#include "parsing/DateFormatTable.h"

namespace rowspill {
namespace {

// Uses EXPECT_NE rather than ASSERT_NE because gtest's fatal assertions only compile in functions
// returning void. The database name is streamed into the failure message so the failing type can
// be seen.
std::unique_ptr<TDateFormatParser> Parser(std::string_view dbType) {
  auto p = NewDateFormatParser(dbType);
  EXPECT_NE(p, nullptr) << dbType;
  return p;
}

// Checks a round trip: each listed class name must create a parser that reports that same
// ClassName. An unknown class name gives nullptr. An empty database type falls back to the base
// TDateFormatParser, and a type with no parser ("Informix") gives nullptr.
TEST(DateFormatParserFactory, MakesEveryClassByName) {
  for (std::string_view name : DateFormatParserClassNames()) {
    auto p = CreateDateFormatParser(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->ClassName(), name);
  }
  // Pins the count, so a new parser class must also be added to this expectation.
  EXPECT_EQ(DateFormatParserClassNames().size(), 9u);
  EXPECT_EQ(CreateDateFormatParser("TNoSuchDateFormatParser"), nullptr);
  EXPECT_EQ(NewDateFormatParser("MsSql")->ClassName(), "TMsSqlDateFormatParser");
  EXPECT_EQ(NewDateFormatParser("")->ClassName(), "TDateFormatParser");
  EXPECT_EQ(NewDateFormatParser("Informix"), nullptr);
}

// One row: database type, shared format name, and the notation ToDBNotation must return for them.
struct TNotationCase {
  const char* DbType;
  const char* Format;
  const char* Notation;
};

// The rows show each notation's style. SQL Server, Access and DBF drop "24" and write the fraction
// as "n". DB2, Oracle and PostgreSQL upper-case the format and name fraction lengths (FF7, MS,
// US). MySQL uses % specifiers. Oracle wraps the literal T and Z in quotes. The base parser and
// SQLite leave the format as it is.
TEST(DateFormatParser, NotationsOfEveryDatabase) {
  const TNotationCase cases[] = {
      {"", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh24:mi:ss.fff"},
      {"MsSql", "yyyy-mm-dd hh24:mi:ss", "yyyy-mm-dd hh:mi:ss"},
      {"MsSql", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn"},
      {"Access", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn"},
      {"DBF", "dd/mm/yyyy hh24:mi", "dd/mm/yyyy hh:mi"},
      {"DB2", "yyyy-mm-dd hh24:mi:ss.fffffff", "YYYY-MM-DD HH24:MI:SS.FF7"},
      {"DB2", "yyyy-mm-ddThh24:mi:ss.fffZ", "YYYY-MM-DDTHH24:MI:SS.FF3Z"},
      {"Mysql", "yyyy-mm-dd hh24:mi:ss.ffffff", "%Y-%m-%d %H:%i:%s.%f"},
      {"Mysql", "dd mon yy", "%d %M %y"},
      {"Mysql", "mm/dd/yyyy hh:mi:ss AM", "%m/%d/%Y %h:%i:%s %p"},
      {"Mysql", "dy, dd mon yyyy", "%w, %d %M %Y"},
      {"Oracle", "yyyy-mm-ddThh24:mi:ss.fffTZR", "YYYY-MM-DD\"T\"HH24:MI:SS.FF3TZH:TZM"},
      {"Oracle", "yyyy-mm-ddThh24:mi:ssZ", "YYYY-MM-DD\"T\"HH24:MI:SS\"Z\""},
      {"Oracle", "Excel DateTime", "EXCEL DATETIME"},
      {"Oracle", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM"},
      {"Postgres", "yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.MS"},
      {"Postgres", "yyyy-mm-ddThh24:mi:ss.ffffffZ", "YYYY-MM-DD\"T\"HH24:MI:SS.USZ"},
      {"Postgres", "yyyy-mm-dd hh24:mi:ssTZR", "YYYY-MM-DD HH24:MI:SSTZR"},
      {"Sqlite", "dd/mm/yyyy", "dd/mm/yyyy"},
  };
  // Appends the database and format to any failure so the failing row can be found among the
  // others.
  for (const TNotationCase& c : cases) {
    EXPECT_EQ(Parser(c.DbType)->ToDBNotation(c.Format), c.Notation) << c.DbType << " " << c.Format;
  }
}

// Each format in DateFormatTable must give a different SQL Server notation, so no two formats
// collapse into one. set::insert returns false on a repeat, and the entry's name is then reported.
TEST(DateFormatParser, SqlServerNotationsAreDistinct) {
  TMsSqlDateFormatParser p;
  std::set<std::string> seen;
  for (const TDateFormatEntry& e : DateFormatTable()) EXPECT_TRUE(seen.insert(p.ToDBNotation(e.Name)).second) << e.Name;
}

struct TConvertCase {
  const char* Value;
  const char* Format;
  const char* Expected;
};

// The rows show the SQL Server rewrites. Most layouts become year-first, e.g. "5/1/2020" as
// dd/mm/yyyy gives "2020-01-05", with one-digit fields padded. Two-digit years are read as 20yy.
// Separators become '-' and ':', offsets and "UTC" are dropped, and AM/PM goes to the end. Some
// two-digit-year layouts come out month first, e.g. "25/12/20" gives "12-25-2020". A month-only
// layout gets day 01: "202012" gives "2020-12-01".
TEST(ConvertValue, SqlServerRewrites) {
  const TConvertCase cases[] = {
      {"25/12/2020", "dd/mm/yyyy", "2020-12-25"},
      {"5/1/2020", "dd/mm/yyyy", "2020-01-05"},  // one-digit fields padded
      {"25.12.2020", "dd.mm.yyyy", "2020-12-25"},
      {"25-12-2020", "dd-mm-yyyy", "2020-12-25"},
      {"25.12.2020.", "dd.mm.yyyy.", "2020-12-25"},
      {"20.12.25", "yy.mm.dd", "12-25-2020"},
      {"25/12/20", "dd/mm/yy", "12-25-2020"},
      {"5/1/20", "dd/mm/yy", "01-05-2020"},
      {"12/25/20", "mm/dd/yy", "12-25-2020"},
      {"12.25.2020 10.20.30", "mm.dd.yyyy hh24.mi.ss", "12/25/2020 10:20:30"},
      {"25.12.2020 10:20:30", "dd.mm.yyyy hh24:mi:ss", "2020-12-25 10:20:30"},
      {"25.12.2020. 10:20:30", "dd.mm.yyyy. hh24:mi:ss", "2020-12-25 10:20:30"},
      {"25/12/2020 10.20", "dd/mm/yyyy hh24.mi", "2020-12-25 10:20"},
      {"25-12-20 10:20", "dd-mm-yy hh24:mi", "2020-12-25 10:20"},
      {"2020_12_25_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2020-12-25 10:20:30"},
      {"2020_12_25 10:20:30", "yyyy_mm_dd hh24:mi:ss", "2020-12-25 10:20:30"},
      {"2020_12_25 10_20_30", "yyyy_mm_dd hh24_mi_ss", "2020-12-25 10:20:30"},
      {"2020 12 25 10:20:30", "yyyy mm dd hh24:mi:ss", "2020-12-25 10:20:30"},
      {"20201225103000", "yyyymmddhh24miss", "2020-12-25 10:30:00"},
      {"202012", "yyyymm", "2020-12-01"},
      {"2020-12", "yyyy-mm", "2020-12-01"},
      {"2020:12:25", "yyyy:mm:dd", "2020-12-25"},
      {"2020:12:25 10:20:30", "yyyy:mm:dd hh24:mi:ss", "2020-12-25 10:20:30"},
      {"2020:12:25 10:20:30+01:00", "yyyy:mm:dd hh:mi:ssTZR", "2020-12-25 10:20:30"},
      {"2020-12-25-10.20.30.123456", "yyyy-mm-dd-hh.mi.ss.nnnnnn", "2020-12-25 10:20:30.123456"},
      {"2020/12/25 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss", "2020/12/25 10:20:30 PM"},
      {"25/12/2020 10:20:30 PM", "dd/mm/yyyy hh:mi:ss AM", "2020-12-25 10:20:30 PM"},
      {"12/25/20 10:20 PM", "mm/dd/yy hh:mi AM", "2020-12-25 10:20 PM"},
      {"12/25/20 10:20:30", "mm/dd/yy hh:mi:ss", "2020-12-25 10:20:30"},
      {"25 Dec 20", "dd mon yy", "2020-12-25"},
      {"25-Dec-20", "dd-mon-yy", "2020-12-25"},
      {"25 Dec 2020", "dd mon yyyy", "2020-12-25"},
      {"05 Jan 2020", "dd mon yyyy", "2020-1-05"},
      {"25 Dec 2020 10:20:30:123", "dd mon yyyy hh:mi:ss:nnn", "2020-12-25 10:20:30:123"},
      {"Fri, 25 Dec 2020", "dy, dd mon yyyy", "2020-12-25"},
      {"Fri, 25 Dec 2020 10:20:30 +0100", "dy, dd mon yyyy hh:mi:ss TZR", "2020-12-25 10:20:30"},
      {"Fri Dec 25 2020 10:20:30 GMT+0100", "dy mon dd yyyy hh:mi:ss GMTTZR", "2020-12-25 10:20:30"},
      {"Fri Dec 25 10:20:30 +0100 2020", "dy mon dd hh:mi:ss TZR yyyy", "2020-12-25 10:20:30"},
      {"25/Dec/2020:10:20:30 +0100", "dd/mon/yyyy:hh:mi:ss TZR", "2020-12-25 10:20:30"},
      {"2020-12-25 10:20:30 UTC", "yyyy-mm-dd hh:mi:ss UTC", "2020-12-25 10:20:30"},
      {"2020-12-25 10:30:00 +01:00", "yyyy-mm-dd hh:mi:ssTZR", "2020-12-25 10:30:00"},
      {"2020-12-25 10:30:00-0500", "yyyy-mm-dd hh:mi:ssTZR", "2020-12-25 10:30:00"},
      {"ISODate(\"2020-12-25T10:20:30.000Z\")", "ISODate", "2020-12-25T10:20:30.000Z"},
      {"2020-12-25 10:20:30", "yyyy-mm-dd hh:mi:ss", "2020-12-25 10:20:30"},
      {"43831", "Excel Date", "2020-01-01"},
      {"0.5", "Excel Time", "12:00:00"},
      {"43831.75", "Excel DateTime", "2020-01-01 18:00:00"},
      {"43831,75", "Excel DateTime", "43831,75"},  // not a number with "." as separator
      // Text that does not have the shape of its format passes through.
      {"hello", "dd/mm/yyyy", "hello"},
      {"2020123", "yyyymmddhh24miss", "2020123"},
      {"abc", "Excel Date", "abc"},
  };
  TMsSqlDateFormatParser p;
  // ConvertValue takes the value first and the format second; the failure message names both.
  for (const TConvertCase& c : cases) EXPECT_EQ(p.ConvertValue(c.Value, c.Format), c.Expected) << c.Value << " / " << c.Format;
}

// An empty value stays empty for every parser, under a fixed format and under per-record
// detection.
TEST(ConvertValue, EmptyAndPerRecordDetection) {
  for (std::string_view db : {"", "MsSql", "Access", "DBF", "DB2", "Mysql", "Oracle", "Postgres", "Sqlite"}) {
    auto p = Parser(db);
    EXPECT_EQ(p->ConvertValue("", "dd/mm/yyyy"), "") << db;
    EXPECT_EQ(p->ConvertValue("", "detect per record"), "") << db;
  }
  TMsSqlDateFormatParser p;
  // "detect per record" matches in any letter case and finds the layout from the value itself.
  // "25/12/2020" is found as a day-first date, "202012" as year and month with day 01, and text
  // with no known layout is returned as it is.
  EXPECT_EQ(p.ConvertValue("25/12/2020", "Detect Per Record"), "2020-12-25");
  EXPECT_EQ(p.ConvertValue("202012", "DETECT PER RECORD"), "2020-12-01");
  EXPECT_EQ(p.ConvertValue("hello", "detect per record"), "hello");
  // Blank padding of fixed-width columns is not part of the date.
  EXPECT_EQ(p.ConvertValue("25/12/2020      ", "dd/mm/yyyy"), "2020-12-25");
  // The format argument is looked up in any letter case.
  EXPECT_EQ(p.ConvertValue("25/12/2020", "DD/MM/YYYY"), "2020-12-25");
}

// Access and DBF share one expected column. Dates come out year first with '-' between fields, and
// fractions and offsets are dropped: "2020-12-25 10:20:30.123" gives "2020-12-25 10:20:30".
// Two-digit years become 20yy, and month names come out as lower-case abbreviations, e.g. "25 Dec
// 20" gives "2020-dec-25".
TEST(ConvertValue, AccessAndDbfRearrangeYearFirst) {
  const TConvertCase cases[] = {
      {"2020.12.25", "yyyy.mm.dd", "2020-12-25"},
      {"25.12.2020", "dd.mm.yyyy", "2020-12-25"},
      {"20201225", "yyyymmdd", "2020-12-25"},
      {"202012", "yyyymm", "2020-12-01"},
      {"201225", "yymmdd", "2020-12-25"},
      {"5/1/20", "dd/mm/yy", "2020-01-05"},
      {"25 Dec 20", "dd mon yy", "2020-dec-25"},
      {"Dec 25, 20", "mon dd, yy", "2020-dec-25"},
      {"2020-12-25T10:20:30.123", "yyyy-mm-ddThh:mi:ss.nnn", "2020-12-25 10:20:30"},
      {"12.25.2020 10.20.30", "mm.dd.yyyy hh.mi.ss", "2020-12-25 10:20:30"},
      {"2020-12-25-10.20.30.123456", "yyyy-mm-dd-hh.mi.ss.nnnnnn", "2020-12-25 10:20:30"},
      {"20201225102030", "yyyymmddhh24miss", "2020-12-25 10:20:30"},
      {"2020:12:25 10:20:30+01:00", "yyyy:mm:dd hh:mi:ssTZR", "2020-12-25 10:20:30"},
      {"Fri Dec 25 10:20:30 +0100 2020", "dy mon dd hh:mi:ss TZR yyyy", "2020-dec-25 10:20:30"},
      {"2020-12-25T10:20:30Z", "yyyy-mm-ddThh:mi:ssZ", "2020-12-25 10:20:30"},
      {"2020-12-25 10:20:30.123", "yyyy-mm-dd hh:mi:ss.nnn", "2020-12-25 10:20:30"},
  };
  // Local month names become the English abbreviations ("dec"), which the
  // target reads in any case.
  TAccessDateFormatParser access;
  TDBFDateFormatParser dbf;
  // Each row runs through both parsers, and the failure label names the parser that failed.
  for (const TConvertCase& c : cases) {
    EXPECT_EQ(access.ConvertValue(c.Value, c.Format), c.Expected) << "Access " << c.Value;
    EXPECT_EQ(dbf.ConvertValue(c.Value, c.Format), c.Expected) << "DBF " << c.Value;
  }
  // This layout is checked only on the Access parser.
  EXPECT_EQ(access.ConvertValue("25/Dec/2020:10:20:30 +0100", "dd/mon/yyyy:hh:mi:ss TZR"), "2020-dec-25 10:20:30");
  // Pins the size of each rewrite table, so adding or removing a rewrite must update these counts.
  EXPECT_EQ(access.RewriteFormats().size(), 31u);
  EXPECT_EQ(dbf.RewriteFormats().size(), 27u);
}

// The formats here are already in each database's own notation, as ToDBNotation would produce
// them. DB2 drops a trailing Z or an offset but keeps a three-digit fraction.
TEST(ConvertValue, OtherDatabases) {
  auto db2 = Parser("DB2");
  EXPECT_EQ(db2->ConvertValue("2020-12-25T10:20:30.123Z", "YYYY-MM-DDTHH24:MI:SS.FF3Z"), "2020-12-25 10:20:30.123");
  EXPECT_EQ(db2->ConvertValue("2020-12-25 10:20:30+01:00", "YYYY-MM-DD HH24:MI:SSTZR"), "2020-12-25 10:20:30");

  // MySQL cuts fractions to six digits ("1234567" gives "123456"), drops offsets, moves AM/PM
  // after the time, drops the weekday and lower-cases the month name.
  auto mysql = Parser("Mysql");
  EXPECT_EQ(mysql->ConvertValue("2020-12-25 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"),
            "2020-12-25 10:20:30.123456");
  EXPECT_EQ(mysql->ConvertValue("2020-12-25 10:20:30.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"),
            "2020-12-25 10:20:30.123456");
  EXPECT_EQ(mysql->ConvertValue("2020/12/25 PM 10:20:30", "%Y/%m/%d %p %h:%i:%s"), "2020/12/25 10:20:30 PM");
  EXPECT_EQ(mysql->ConvertValue("Fri Dec 25 10:20:30 +0100 2020", "%w %M %d %H:%i:%s TZR %Y"),
            "dec 25 10:20:30 2020");
  EXPECT_EQ(mysql->ConvertValue("Fri, 25 Dec 2020", "%w, %d %M %Y"), "25 dec 2020");
  // "%f" stands for every fraction length and the notation table ignores case
  // ("%Y" and "%y"); the layout the value has decides.
  EXPECT_EQ(mysql->ConvertValue("2020-12-25 10:20:30.1234567", "%Y-%m-%d %H:%i:%s.%f"), "2020-12-25 10:20:30.123456");
  EXPECT_EQ(mysql->ConvertValue("2020-12-25 10:20:30.123", "%Y-%m-%d %H:%i:%s.%f"), "2020-12-25 10:20:30.123");
  // "%y" and "%Y" both parse to year 2020 here: the notation lookup ignores case, so the width of
  // the year in the value decides.
  EXPECT_EQ(mysql->ParseDateTime("25/12/20", "%d/%m/%y"), (TDateTimeValue{2020, 12, 25}));
  EXPECT_EQ(mysql->ParseDateTime("25/12/2020", "%d/%m/%Y"), (TDateTimeValue{2020, 12, 25}));

  // Oracle also cuts the fraction to six digits but keeps the " +01:00" offset, since its notation
  // reads TZH:TZM.
  auto oracle = Parser("Oracle");
  EXPECT_EQ(oracle->ConvertValue("2020-12-25 10:20:30.1234567", "YYYY-MM-DD HH24:MI:SS.FF7"),
            "2020-12-25 10:20:30.123456");
  EXPECT_EQ(oracle->ConvertValue("2020-12-25 10:20:30.1234567 +01:00", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM"),
            "2020-12-25 10:20:30.123456 +01:00");
  // SYSDATE becomes the current time, so only its shape is checked. It must be 19 characters with
  // '-' at index 4 and ':' at index 13, as in "2020-12-25 10:20:30".
  std::string now = oracle->ConvertValue("SYSDATE", "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(now.size(), 19u);
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[13], ':');

  auto pg = Parser("Postgres");
  EXPECT_EQ(pg->ConvertValue("2020-12-25 10:20:30+01:00", "YYYY-MM-DD HH24:MI:SSTZR"), "2020-12-25 10:20:30");

  // SQLite turns 12-hour times into 24-hour ones: "1:02:03 PM" gives 13:02:03, and "12:30:00 AM"
  // gives 00:30:00. Day-first dates become year first.
  auto sqlite = Parser("Sqlite");
  EXPECT_EQ(sqlite->ConvertValue("25/12/2020", "dd/mm/yyyy"), "2020-12-25");
  EXPECT_EQ(sqlite->ConvertValue("5/1/2020 1:02:03 PM", "dd/mm/yyyy hh:mi:ss AM"), "2020-01-05 13:02:03");
  EXPECT_EQ(sqlite->ConvertValue("12/25/2020 12:30:00 AM", "mm/dd/yyyy hh:mi:ss AM"), "2020-12-25 00:30:00");
  EXPECT_EQ(sqlite->ConvertValue("25 Dec 2020", "dd mon yyyy"), "2020-12-25");
  EXPECT_EQ(sqlite->ConvertValue("10:20:30", "hh24:mi:ss"), "10:20:30");
  EXPECT_EQ(sqlite->ConvertValue("2020-12-25 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"),
            "2020-12-25 10:20:30.123456");
  EXPECT_EQ(sqlite->ConvertValue("  202012  ", "yyyymm"), "202012");
  EXPECT_EQ(sqlite->ConvertValue("not a date", "dd/mm/yyyy"), "not a date");
}

// The base parser returns the format unchanged. DB2 maps ISODate and the Excel names to its own
// notation.
TEST(ToDBFunctionFormat, PerDatabase) {
  auto base = Parser("");
  EXPECT_EQ(base->ToDBFunctionFormat("dd/mm/yyyy", ftDateTime), "dd/mm/yyyy");

  auto db2 = Parser("DB2");
  EXPECT_EQ(db2->ToDBFunctionFormat("ISODate", ftDateTime), "YYYY-MM-DD HH24:MI:SS.FF3");
  EXPECT_EQ(db2->ToDBFunctionFormat("EXCEL DATETIME", ftDateTime), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(db2->ToDBFunctionFormat("EXCEL DATE", ftDateTime), "YYYY-MM-DD");

  // MySQL moves %p after the time and drops %w and TZR, which leaves only specifiers it can apply.
  auto mysql = Parser("Mysql");
  EXPECT_EQ(mysql->ToDBFunctionFormat("Excel Time", ftDateTime), "%H:%i:%s");
  EXPECT_EQ(mysql->ToDBFunctionFormat("%Y/%m/%d %p %h:%i:%s", ftDateTime), "%Y/%m/%d %h:%i:%s %p");
  EXPECT_EQ(mysql->ToDBFunctionFormat("%w %M %d %H:%i:%s TZR %Y", ftDateTime), "%M %d %H:%i:%s %Y");
  EXPECT_EQ(mysql->ToDBFunctionFormat("%w, %d %M %Y", ftDateTime), "%d %M %Y");

  // PostgreSQL drops a trailing TZR and maps EXCEL DATE to a plain date notation.
  auto pg = Parser("Postgres");
  EXPECT_EQ(pg->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SSTZR", ftDateTime), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(pg->ToDBFunctionFormat("EXCEL DATE", ftDateTime), "YYYY-MM-DD");

  // For Oracle, a format with no fraction or offset passes through unchanged.
  auto oracle = Parser("Oracle");
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SS", ftDateTime), "YYYY-MM-DD HH24:MI:SS");
  // For ftDateTime, a format with a fraction is wrapped: TO_TIMESTAMP parses ParamName with the
  // user's format, to_char and TO_DATE then reduce the result to whole seconds.
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SS.FF3", ftDateTime),
            "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD HH24:MI:SS'),"
            "'YYYY-MM-DD HH24:MI:SS')");
  // For ftTimeStamp, a fraction format is returned as is, since the target keeps fractions.
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SS.FF3", ftTimeStamp), "YYYY-MM-DD HH24:MI:SS.FF3");
  // An offset in the format switches the inner call to TO_TIMESTAMP_TZ. For ftDateTime the outer
  // call is still TO_DATE with whole seconds.
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SSTZH:TZM", ftDateTime),
            "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),'YYYY-MM-DD HH24:MI:SS'),"
            "'YYYY-MM-DD HH24:MI:SS')");
  // For ftTimeStamp with an offset, the result goes back through TO_TIMESTAMP with a six-digit
  // fraction (FF6) instead of TO_DATE.
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SSTZH:TZM", ftTimeStamp),
            "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),"
            "'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')");
  // For ftTimeStampOffset, the offset format is kept, and ISODate becomes the quoted-T ISO
  // notation with TZH:TZM.
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY-MM-DD HH24:MI:SSTZH:TZM", ftTimeStampOffset),
            "YYYY-MM-DD HH24:MI:SSTZH:TZM");
  EXPECT_EQ(oracle->ToDBFunctionFormat("ISODate", ftTimeStampOffset), "YYYY-MM-DD\"T\"HH24:MI:SS.FF3TZH:TZM");
  EXPECT_EQ(oracle->ToDBFunctionFormat("EXCEL DATETIME", ftDateTime), "YYYY-MM-DD HH24:MI:SS");
  // A quote in a user's format cannot end the literal it is pasted into.
  EXPECT_EQ(oracle->ToDBFunctionFormat("YYYY'MM.FF3", ftDateTime),
            "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY''MM.FF3'),'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')");
}

// Every parser, in this order, for the texts the database layer writes.
constexpr std::string_view kEveryDb[] = {"", "MsSql", "Access", "DBF", "DB2", "Mysql", "Oracle", "Postgres", "Sqlite"};

// Expected holds one result per entry of kEveryDb, in the same order, so Expected[i] belongs to
// kEveryDb[i].
struct TEveryDbCase {
  const char* Value;
  const char* Format;
  const char* Expected[std::size(kEveryDb)];
};

// The value a SQL script gets for each layout the database layer writes,
// with the column's format given in the parser's own notation as the SQL
// writer gives it. The SQL Server and SQLite literals and the function-based
// targets drop the offset (Oracle reads it with TZH:TZM); Access and DBF
// drop the fraction; MySQL and PostgreSQL read at most six fraction digits.
TEST(ConvertValue, TextsOfTheDatabaseLayerPerDatabase) {
  // These named values recur across rows. d is the plain whole-second form that Access and DBF,
  // and in offset rows most targets, return.
  const char* t1 = "13:45:07.5";
  const char* t7 = "13:45:07.1234567";
  const char* d4 = "2024-02-09 13:45:07.1234";
  const char* d5 = "2024-02-09 13:45:07.00501";
  const char* d8 = "2024-02-09 13:45:07.12345678";
  const char* d = "2024-02-09 13:45:07";
  // Each row's Format is what DetectFormat must find for its Value. The t7 row shows the columns
  // differing: MySQL and PostgreSQL cut to "13:45:07.123456", while the base, SQL Server, DB2,
  // Oracle and SQLite keep all seven digits. In offset rows only the base parser and Oracle keep
  // the offset.
  const TEveryDbCase cases[] = {
      {t1, "hh24:mi:ss.f", {t1, t1, "13:45:07", "13:45:07", t1, t1, t1, t1, t1}},
      {"13:45:07.25", "hh24:mi:ss.ff",
       {"13:45:07.25", "13:45:07.25", "13:45:07", "13:45:07", "13:45:07.25", "13:45:07.25", "13:45:07.25",
        "13:45:07.25", "13:45:07.25"}},
      {"13:45:07.125", "hh24:mi:ss.fff",
       {"13:45:07.125", "13:45:07.125", "13:45:07", "13:45:07", "13:45:07.125", "13:45:07.125", "13:45:07.125",
        "13:45:07.125", "13:45:07.125"}},
      {"13:45:07.0625", "hh24:mi:ss.ffff",
       {"13:45:07.0625", "13:45:07.0625", "13:45:07", "13:45:07", "13:45:07.0625", "13:45:07.0625", "13:45:07.0625",
        "13:45:07.0625", "13:45:07.0625"}},
      {"13:45:07.12345", "hh24:mi:ss.fffff",
       {"13:45:07.12345", "13:45:07.12345", "13:45:07", "13:45:07", "13:45:07.12345", "13:45:07.12345",
        "13:45:07.12345", "13:45:07.12345", "13:45:07.12345"}},
      {"13:45:07.123456", "hh24:mi:ss.ffffff",
       {"13:45:07.123456", "13:45:07.123456", "13:45:07", "13:45:07", "13:45:07.123456", "13:45:07.123456",
        "13:45:07.123456", "13:45:07.123456", "13:45:07.123456"}},
      {t7, "hh24:mi:ss.fffffff", {t7, t7, "13:45:07", "13:45:07", t7, "13:45:07.123456", t7, "13:45:07.123456", t7}},
      {d4, "yyyy-mm-dd hh24:mi:ss.ffff", {d4, d4, d, d, d4, d4, d4, d4, d4}},
      {d5, "yyyy-mm-dd hh24:mi:ss.fffff", {d5, d5, d, d, d5, d5, d5, d5, d5}},
      {d8, "yyyy-mm-dd hh24:mi:ss.ffffffff",
       {d8, d8, d, d, d8, "2024-02-09 13:45:07.123456", d8, "2024-02-09 13:45:07.123456", d8}},
      {"2024-02-09 13:45:07 +02:00", "yyyy-mm-dd hh24:mi:ss TZR",
       {"2024-02-09 13:45:07 +02:00", d, d, d, d, d, "2024-02-09 13:45:07 +02:00", d, d}},
      {"2024-02-09 13:45:07.5 -05:00", "yyyy-mm-dd hh24:mi:ss.f TZR",
       {"2024-02-09 13:45:07.5 -05:00", "2024-02-09 13:45:07.5", d, d, "2024-02-09 13:45:07.5",
        "2024-02-09 13:45:07.5", "2024-02-09 13:45:07.5 -05:00", "2024-02-09 13:45:07.5", "2024-02-09 13:45:07.5"}},
      {"2024-02-09 13:45:07.25 +14:00", "yyyy-mm-dd hh24:mi:ss.ff TZR",
       {"2024-02-09 13:45:07.25 +14:00", "2024-02-09 13:45:07.25", d, d, "2024-02-09 13:45:07.25",
        "2024-02-09 13:45:07.25", "2024-02-09 13:45:07.25 +14:00", "2024-02-09 13:45:07.25", "2024-02-09 13:45:07.25"}},
      {"2024-02-09 13:45:07.125 +00:00", "yyyy-mm-dd hh24:mi:ss.fff TZR",
       {"2024-02-09 13:45:07.125 +00:00", "2024-02-09 13:45:07.125", d, d, "2024-02-09 13:45:07.125",
        "2024-02-09 13:45:07.125", "2024-02-09 13:45:07.125 +00:00", "2024-02-09 13:45:07.125",
        "2024-02-09 13:45:07.125"}},
      {"2024-02-09 13:45:07.0625 -12:00", "yyyy-mm-dd hh24:mi:ss.ffff TZR",
       {"2024-02-09 13:45:07.0625 -12:00", "2024-02-09 13:45:07.0625", d, d, "2024-02-09 13:45:07.0625",
        "2024-02-09 13:45:07.0625", "2024-02-09 13:45:07.0625 -12:00", "2024-02-09 13:45:07.0625",
        "2024-02-09 13:45:07.0625"}},
      {"2024-02-09 13:45:07.00501 +05:30", "yyyy-mm-dd hh24:mi:ss.fffff TZR",
       {"2024-02-09 13:45:07.00501 +05:30", d5, d, d, d5, d5, "2024-02-09 13:45:07.00501 +05:30", d5, d5}},
      {"2024-02-09 13:45:07.123456 +01:00", "yyyy-mm-dd hh24:mi:ss.ffffff TZR",
       {"2024-02-09 13:45:07.123456 +01:00", "2024-02-09 13:45:07.123456", d, d, "2024-02-09 13:45:07.123456",
        "2024-02-09 13:45:07.123456", "2024-02-09 13:45:07.123456 +01:00", "2024-02-09 13:45:07.123456",
        "2024-02-09 13:45:07.123456"}},
      {"2024-02-09 13:45:07.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       {"2024-02-09 13:45:07.1234567 +01:00", "2024-02-09 13:45:07.1234567", d, d, "2024-02-09 13:45:07.1234567",
        "2024-02-09 13:45:07.123456", "2024-02-09 13:45:07.123456 +01:00", "2024-02-09 13:45:07.123456",
        "2024-02-09 13:45:07.1234567"}},
  };
  // The outer loop runs over databases so that Expected[i] picks that database's column.
  for (std::size_t i = 0; i < std::size(kEveryDb); ++i) {
    auto p = Parser(kEveryDb[i]);
    for (const TEveryDbCase& c : cases) {
      // ASSERT_EQ stops at the first layout DetectFormat misses, because the checks after it would
      // then run on the wrong format.
      ASSERT_EQ(p->DetectFormat(c.Value), c.Format) << c.Value;
      // The format is turned into the parser's own notation, as the SQL writer hands it over,
      // before converting.
      const std::string notation = p->ToDBNotation(c.Format);
      EXPECT_EQ(p->ConvertValue(c.Value, notation), c.Expected[i]) << kEveryDb[i] << ": " << c.Value << " / " << notation;
      // A value of another length under the same notation is rewritten by its
      // own layout (MySQL's "%f" stands for every length).
      EXPECT_EQ(p->ConvertValue(c.Value, "detect per record"), c.Expected[i]) << kEveryDb[i] << ": " << c.Value;
    }
  }
}

struct TFunctionFormatCase {
  const char* DbType;
  const char* Format;
  const char* FunctionFormat;
};

// What the SQL writer wraps a column's parameter in, from the column's
// notation, for the targets that convert with a function.
TEST(ToDBFunctionFormat, LayoutsOfTheDatabaseLayer) {
  // DB2 names the fraction length (FF7, FF8) and drops TZR. MySQL uses one %f for every length.
  // Oracle wraps the value in TO_TIMESTAMP, or TO_TIMESTAMP_TZ with TZH:TZM when there is an
  // offset. PostgreSQL gives MS for the one- and three-digit rows here and US for the seven- and
  // eight-digit ones.
  const TFunctionFormatCase cases[] = {
      {"DB2", "hh24:mi:ss.fffffff", "HH24:MI:SS.FF7"},
      {"DB2", "yyyy-mm-dd hh24:mi:ss.ffffffff", "YYYY-MM-DD HH24:MI:SS.FF8"},
      {"DB2", "yyyy-mm-dd hh24:mi:ss TZR", "YYYY-MM-DD HH24:MI:SS"},
      {"DB2", "yyyy-mm-dd hh24:mi:ss.fff TZR", "YYYY-MM-DD HH24:MI:SS.FF3"},
      // A notation passed through once more keeps "%f" (not "%%f").
      {"Mysql", "hh24:mi:ss.fffffff", "%H:%i:%s.%f"},
      {"Mysql", "yyyy-mm-dd hh24:mi:ss.ffff", "%Y-%m-%d %H:%i:%s.%f"},
      {"Mysql", "yyyy-mm-dd hh24:mi:ss.fff", "%Y-%m-%d %H:%i:%s.%f"},
      {"Mysql", "yyyy-mm-dd hh24:mi:ss TZR", "%Y-%m-%d %H:%i:%s"},
      {"Mysql", "yyyy-mm-dd hh24:mi:ss.fff TZR", "%Y-%m-%d %H:%i:%s.%f"},
      {"Oracle", "hh24:mi:ss.fffffff",
       "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'HH24:MI:SS.FF7'),'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')"},
      {"Oracle", "yyyy-mm-dd hh24:mi:ss.ffffffff",
       "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF8'),'YYYY-MM-DD HH24:MI:SS'),"
       "'YYYY-MM-DD HH24:MI:SS')"},
      {"Oracle", "yyyy-mm-dd hh24:mi:ss TZR",
       "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SS TZH:TZM'),'YYYY-MM-DD HH24:MI:SS'),"
       "'YYYY-MM-DD HH24:MI:SS')"},
      {"Oracle", "yyyy-mm-dd hh24:mi:ss.fff TZR",
       "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3 TZH:TZM'),'YYYY-MM-DD HH24:MI:SS'),"
       "'YYYY-MM-DD HH24:MI:SS')"},
      {"Postgres", "hh24:mi:ss.f", "HH24:MI:SS.MS"},
      {"Postgres", "hh24:mi:ss.fffffff", "HH24:MI:SS.US"},
      {"Postgres", "yyyy-mm-dd hh24:mi:ss.ffffffff", "YYYY-MM-DD HH24:MI:SS.US"},
      {"Postgres", "yyyy-mm-dd hh24:mi:ss TZR", "YYYY-MM-DD HH24:MI:SS"},
      {"Postgres", "yyyy-mm-dd hh24:mi:ss.fff TZR", "YYYY-MM-DD HH24:MI:SS.MS"},
  };
  // Each row goes format, then notation, then function format, always with ftDateTime as the field
  // type.
  for (const TFunctionFormatCase& c : cases) {
    auto p = Parser(c.DbType);
    EXPECT_EQ(p->ToDBFunctionFormat(p->ToDBNotation(c.Format), ftDateTime), c.FunctionFormat) << c.DbType << " " << c.Format;
  }
}

// Every parser gets each of its FormatChoices with awkward values: 300000 digits, a date followed
// by 300000 blanks, lone separators, a blank, and two non-ASCII bytes.
TEST(ConvertValue, HostileInputNeverCrashes) {
  const std::string huge(300000, '9');
  std::string hugeDate = "25/12/2020" + std::string(300000, ' ');
  for (std::string_view db : {"", "MsSql", "Access", "DBF", "DB2", "Mysql", "Oracle", "Postgres", "Sqlite"}) {
    auto p = Parser(db);
    for (std::string_view format : p->FormatChoices()) {
      for (std::string_view v : {std::string_view(huge), std::string_view(hugeDate), std::string_view("/"),
                                 std::string_view(" "), std::string_view("-"), std::string_view("\xD9\xA2")}) {
        std::string out = p->ConvertValue(v, format);
        // The output may grow past the input by at most a fixed 32 bytes, never by an amount that
        // scales with the input.
        EXPECT_LE(out.size(), v.size() + 32) << db << " " << format;
      }
    }
  }
}

}  // namespace
}  // namespace rowspill
