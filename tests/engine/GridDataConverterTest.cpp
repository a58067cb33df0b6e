// The record converter over a session item: the record loop, its stop
// conditions, the three record-error kinds, the logs, the bad-record file
// and the writer's lifecycle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SessionHarness.h"
#include "engine/GridDataConverter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::LogCapture;
using test::TempDir;
using test::TRows;
using test::TShape;
using test::TTestSession;
using test::TTestTable;
using test::TMemoryReader;

// Builds n rows numbered from 1, to match the 1-based "Row" in the converter's error texts: column
// 0 holds the row number and column c holds "r_c". For example, NumberedRows(2) gives
// {"1","1_1"},{"2","2_1"}, and NumberedRows(2, 1) gives {"1"},{"2"}.
TRows NumberedRows(int n, int columns = 2) {
  TRows rows;
  for (int r = 1; r <= n; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(std::to_string(r) + (c ? "_" + std::to_string(c) : ""));
    rows.push_back(row);
  }
  return rows;
}

// Column names C0 to C(n-1), one for each column that NumberedRows makes.
std::vector<std::string> Names(int columns) {
  std::vector<std::string> names;
  for (int c = 0; c < columns; ++c) names.push_back("C" + std::to_string(c));
  return names;
}

// One item of a 1To1 session, driven directly through the converter, with
// every status event recorded.
struct ConverterFixture : ::testing::Test {
  // Session output goes into this directory, so the bad-record file the converter may create lands
  // here too.
  TempDir dir;
  // Held by pointer so that Make can build a fresh session for each case of a looped test while
  // the converter stays the same object.
  std::unique_ptr<TTestSession> t;
  TGridDataConverter converter;
  // LastError and Message as they stood at each OnError and OnMessage event. Make does not clear
  // them, so a looped test must clear them itself.
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  int starts = 0, ends = 0, progress = 0;

  // Builds a one-table 1To1 session, sets its error allowance, points the converter at the
  // session's only item and hooks every status event to the recorders above. Calling it again
  // replaces the session but keeps the converter and the counters.
  void Make(TTestTable table, int errorsToAllow = 0) {
    t = std::make_unique<TTestSession>(TShape::OneToOne, std::vector<TTestTable>{std::move(table)},
                                       dir.Path().string() + "/");
    t->session.Misc().ErrorsToAllow = errorsToAllow;
    converter.Item = &t->session.Item();
    TConvertStatus& s = converter.Status();
    s.OnError = [this](TConvertStatus& st) { errors.push_back(st.LastError); };
    s.OnMessage = [this](TConvertStatus& st) { messages.push_back(st.Message); };
    s.OnStart = [this](TConvertStatus&) { ++starts; };
    s.OnEnd = [this](TConvertStatus&) { ++ends; };
    s.OnProgress = [this](TConvertStatus&) { ++progress; };
  }
  bool Run() {
    // The item must be configured by ConfigOne before Execute; index 0 is the only item here.
    t->session.ConfigOne(0);
    return converter.Execute();
  }
  // Reaches the in-memory reader through the session's source options, so a test can check that
  // the reader was closed after the run.
  TMemoryReader& Reader() { return *static_cast<test::TTestSourceOptions*>(t->session.SourceSet().SourceOptions())->Reader; }
  // Path where the tests expect the bad-record file of the "Orders" table.
  std::string BadFile() { return dir.File("orders_bad.csv"); }
};

// Progress fires once per converted record and the idle callback once per record, so three rows
// give three of each. OnStart and OnEnd each fire once.
TEST_F(ConverterFixture, MovesEveryRowInOrderAndReportsProgress) {
  Make({"Orders", Names(2), NumberedRows(3)});
  int idle = 0;
  converter.SetIdleCallback([&] { ++idle; });
  EXPECT_TRUE(Run());
  EXPECT_EQ(t->Writer()->Records, NumberedRows(3));
  // The writer's lifecycle on success: BeforeWork before the first record and AfterWork after the
  // last, with nothing else between.
  EXPECT_EQ(t->Writer()->Calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
  const TConvertStatus& s = converter.Status();
  EXPECT_EQ(s.Converted, 3);
  EXPECT_EQ(s.TotalRows, 3);
  EXPECT_EQ(s.ErrorCount, 0);
  EXPECT_EQ(s.SourceDesc, "From Table: dbo.Orders");
  EXPECT_EQ(s.DestDesc, "To File: memory");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(progress, 3);
  EXPECT_EQ(idle, 3);
  EXPECT_EQ(converter.RecordCount, 3);
  // The reader must be closed again once Execute returns.
  EXPECT_FALSE(Reader().IsOpen());
  EXPECT_TRUE(errors.empty());
}

// No record was refused, so no bad-record file exists after the run.
TEST_F(ConverterFixture, EmptySourceEndsWithoutBadFile) {
  Make({"Orders", Names(2), {}});
  EXPECT_TRUE(Run());
  EXPECT_EQ(converter.Status().Converted, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(t->Writer()->Records.empty());
  EXPECT_FALSE(std::filesystem::exists(BadFile()));
}

// Each step must appear at least once at debug level; the loop checks presence, not order.
// CalcTotalRows reports 2 because the table has two rows.
TEST_F(ConverterFixture, LogsTheStepsAtDebugLevel) {
  LogCapture log;
  Make({"Orders", Names(1), NumberedRows(2, 1)});
  Run();
  for (const char* step :
       {"TGridDataConverter.Init ConvertItem.Prepare", "TGridDataConverter.Init DataReader",
        "TGridDataConverter.Init DataWriter", "TGridDataConverter.Init BadFileCreator",
        "TGridDataConverter.SetupNeedDebugOnRecordLevel: -1", "TGridDataConverter.Init DataReader.Open",
        "TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen", "TGridDataConverter.Init BadFileCreator.StartCreate",
        "CalcTotalRows: 2", "TGridDataConverter.StartConvert DataWriter.BeforeWork",
        "TGridDataConverter.StartConvert DataReader.GotoIndex", "TGridDataConverter.StartConvert Done",
        "TGridDataConverter.EndConvert DataWriter.AfterWork", "TGridDataConverter.EndConvert Done"})
    EXPECT_TRUE(log.Has("[debug]", step)) << step;
}

// ErrorsToAllow against every record refused: how far the loop goes.
TEST_F(ConverterFixture, ErrorAllowanceStopsAfterTheRecordThatExceedsIt) {
  // tried is the expected ErrorCount and also the expected number of bad-file lines. With allow 2,
  // records 1 and 2 fit the allowance, record 3 exceeds it and the loop ends after it, so 3 are
  // tried and one stop message names 2. Allow 0 and allow 5 both try all six rows and expect no
  // message.
  struct Case {
    int allow, rows, tried;
    const char* message;
  } cases[] = {{0, 6, 6, nullptr}, {2, 6, 3, "Maxinum error count (2) exceeded. "}, {5, 6, 6, nullptr}};
  for (const Case& c : cases) {
    // Make keeps the recorders, so each case starts by emptying them.
    errors.clear();
    messages.clear();
    Make({"Orders", Names(2), NumberedRows(c.rows)}, c.allow);
    // A writer that refuses every record, so Converted stays 0 and every row counts as an error.
    t->Dest().MakeWriter = [](const std::string&) {
      auto w = std::make_unique<test::TRecordingWriter>();
      w->RefuseWrite = [](const std::vector<std::string>&) { return true; };
      return w;
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(converter.Status().ErrorCount, c.tried) << c.allow;
    EXPECT_EQ(converter.Status().Converted, 0);
    EXPECT_EQ(converter.Status().Message, c.message ? c.message : "");
    EXPECT_EQ(messages.size(), c.message ? 1u : 0u);
    // Every refused record went to the bad-record file, which then names itself.
    const std::string bad = test::ReadFileBytes(BadFile());
    // Each refused record adds one line to the bad-record file, so the newline count equals tried.
    EXPECT_EQ(static_cast<int>(std::count(bad.begin(), bad.end(), '\n')), c.tried);
    // After the loop, LastError is the bad-file notice: it starts with the record index and names
    // the file's full path.
    EXPECT_EQ(converter.Status().LastError.rfind("On record index ", 0), 0u);
    EXPECT_NE(converter.Status().LastError.find(", Please see the Bad File: " + BadFile() + "."), std::string::npos);
  }
}

// Only row 2 is refused, through its value "bad". The whole row, all three fields, goes to the
// bad-record file, and rows 1 and 3 still reach the writer.
TEST_F(ConverterFixture, RefusedValueSendsTheWholePlainRecordToTheBadFile) {
  Make({"Orders", {"ID", "Name", "Note"}, {{"1", "a", "x"}, {"bad", "O\"Neil", "y"}, {"3", "c", "z"}}});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<test::TRecordingWriter>();
    w->RefuseValue = [](std::string_view v) { return v == "bad"; };
    return w;
  };
  EXPECT_TRUE(Run());
  EXPECT_EQ(t->Writer()->Records, (TRows{{"1", "a", "x"}, {"3", "c", "z"}}));
  ASSERT_GE(errors.size(), 1u);
  // The row number is 1-based while the column index is 0-based and carries the column name in
  // brackets. The double space after "at" is part of the expected text.
  EXPECT_EQ(errors[0], "Set Value Error, at  Row 2, Col: 0 [ID], Value: bad\r\nrefused value bad");
  // Bad-record file format: a UTF-8 BOM, every field in double quotes, an embedded quote doubled,
  // and a CRLF line end.
  EXPECT_EQ(test::ReadFileBytes(BadFile()), "\xEF\xBB\xBF\"bad\",\"O\"\"Neil\",\"y\"\r\n");
  EXPECT_EQ(converter.Status().Converted, 2);
  EXPECT_EQ(converter.Status().ErrorCount, 1);
}

TEST_F(ConverterFixture, UnreadableValueDropsTheRecordWithoutBadFileLine) {
  // The fourth member of the table tweaks the reader: reading row 2, column 1 fails.
  Make({"Orders", Names(2), NumberedRows(3), [](TMemoryReader& r) {
          r.FailRead = [](int row, int column) { return row == 2 && column == 1; };
        }});
  EXPECT_TRUE(Run());
  // The unreadable record is dropped whole, including its readable column 0, and the rows around
  // it are written.
  EXPECT_EQ(t->Writer()->Records, (TRows{{"1", "1_1"}, {"3", "3_1"}}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Read Data Error, at:  Row 2\r\nunreadable value");
  EXPECT_FALSE(std::filesystem::exists(BadFile()));
}

TEST_F(ConverterFixture, RefusedRecordListsTrimmedValuesAndLengths) {
  // Values with spaces around them. The error text lists them trimmed: " 1 " becomes "1" with
  // Length 1, and the second value's trimmed form takes 6 bytes but is reported with Length 5.
  Make({"Orders", Names(2), {{" 1 ", "h\xC3\xA9llo  "}}});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<test::TRecordingWriter>();
    w->RefuseWrite = [](const std::vector<std::string>&) { return true; };
    return w;
  };
  EXPECT_TRUE(Run());
  ASSERT_GE(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Write Data Error, at:  Row 1\r\nCol: 0  Value: 1  Length: 1\r\nCol: 1  Value: h\xC3\xA9llo  Length: 5\r\n"
            "\r\nrefused record");
}

// 25 refused records. Only the first five go to the log at error level and the next twenty go at
// debug level with their row. After that a single "Error Count>20" debug line is logged, while
// OnError still fires for all 25 and once more for the bad-file notice.
TEST_F(ConverterFixture, OnlyFiveRecordErrorsReachTheErrorLog) {
  LogCapture log;
  Make({"Orders", Names(1), NumberedRows(25, 1)});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<test::TRecordingWriter>();
    w->RefuseWrite = [](const std::vector<std::string>&) { return true; };
    return w;
  };
  Run();
  EXPECT_EQ(converter.Status().ErrorCount, 25);
  EXPECT_EQ(errors.size(), 26u);  // every record error, then the bad-file notice
  EXPECT_EQ(log.Count("[error]", "refused record"), 5);
  EXPECT_EQ(log.Count("[debug]", "TGridDataConverter.ConvertOneRecord DataWriter.Write  Row"), 20);
  EXPECT_EQ(log.Count("[debug]", "TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"), 1);
  EXPECT_TRUE(log.Has("[error]", "Please see the Bad File: "));
}

TEST_F(ConverterFixture, UnknownTotalRunsToTheLastRow) {
  // A reported total of -1 means the total is unknown, so the loop reads until the reader runs
  // out. The end then sets TotalRows to the 7 converted.
  Make({"Orders", Names(1), NumberedRows(7, 1), [](TMemoryReader& r) { r.ReportedTotal = -1; }});
  EXPECT_TRUE(Run());
  EXPECT_EQ(t->Writer()->Records.size(), 7u);
  EXPECT_EQ(converter.Status().Converted, 7);
  EXPECT_EQ(converter.Status().TotalRows, 7) << "the end makes the total exact";
}

TEST_F(ConverterFixture, KnownTotalEndsTheLoop) {
  // A reported total of 4 ends the loop after four of the seven rows, even though the reader holds
  // more.
  Make({"Orders", Names(1), NumberedRows(7, 1), [](TMemoryReader& r) { r.ReportedTotal = 4; }});
  EXPECT_TRUE(Run());
  EXPECT_EQ(t->Writer()->Records.size(), 4u);
}

TEST_F(ConverterFixture, RowWindowOfTheItemLimitsRows) {
  Make({"Orders", Names(1), NumberedRows(10, 1)});
  // A PART window that skips 7 rows and loads up to 10. Only rows 8 to 10 remain, so three are
  // written although ten were asked for.
  t->session.RowsSelect().LoadRowsType = "PART";
  t->session.RowsSelect().SkipRows = 7;
  t->session.RowsSelect().LoadRows = 10;
  EXPECT_TRUE(Run());
  EXPECT_EQ(t->Writer()->Records, (TRows{{"8"}, {"9"}, {"10"}}));
}

TEST_F(ConverterFixture, StopEndsAtTheNextRecordBoundaryAndStillFinishesTheOutput) {
  Make({"Orders", Names(1), NumberedRows(10, 1)});
  // Stop is requested while RecordCount reads 1. One more record still goes through, so two are
  // written.
  converter.SetIdleCallback([&] {
    if (converter.RecordCount == 1) converter.Stop();
  });
  EXPECT_TRUE(Run());
  EXPECT_TRUE(converter.IsStopped());
  EXPECT_EQ(t->Writer()->Records.size(), 2u);
  EXPECT_EQ(converter.Status().Converted, 2);
  // The remaining flow still runs after a stop: AfterWork is called, OnEnd fires once, and
  // TotalRows keeps the reported 10 instead of the converted count.
  EXPECT_EQ(converter.Status().TotalRows, 10) << "a stopped item keeps its total";
  EXPECT_EQ(t->Writer()->Calls.back(), "AfterWork");
  EXPECT_EQ(ends, 1);
}

// A failing AfterWork raises EInOutError out of Execute, suppresses OnEnd, and reports the failure
// once, at record index 4, one past the three rows. The reader is still closed.
TEST_F(ConverterFixture, FailedAfterWorkFailsTheItemWithoutEndEvent) {
  Make({"Orders", Names(1), NumberedRows(3, 1)});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<test::TRecordingWriter>();
    w->FailAfterWork = "No space left on device";
    return w;
  };
  EXPECT_THROW(Run(), EInOutError);
  EXPECT_EQ(ends, 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "On record index 4, No space left on device");
  EXPECT_FALSE(Reader().IsOpen());
}

// The writer refuses the value "3", so the third record raises OnError. That hook throws here,
// which ends the item after two written records.
TEST_F(ConverterFixture, ItemFailingMidwayAbandonsItsOutput) {
  Make({"Orders", Names(1), NumberedRows(5, 1)});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<test::TRecordingWriter>();
    w->RefuseValue = [](std::string_view v) { return v == "3"; };
    return w;
  };
  // A conversion log that cannot be written ends the item at its first error.
  converter.Status().OnError = [](TConvertStatus&) -> void { throw EInOutError("I/O error 32"); };
  EXPECT_THROW(Run(), EInOutError);
  EXPECT_EQ(t->Writer()->Records, (TRows{{"1"}, {"2"}}));
  // The half-written output never replaces the earlier file.
  EXPECT_EQ(t->Writer()->Calls, (std::vector<std::string>{"BeforeWork", "AbandonWork"}));
  // The destination must report no open writer after the abandon.
  EXPECT_FALSE(t->Dest().WriterOpened);
  EXPECT_FALSE(Reader().IsOpen());
}

// BeforeWork fails before any record is read, so the error is reported at record index 1 and
// nothing is written.
TEST_F(ConverterFixture, FailedBeforeWorkIsReportedAndRaised) {
  Make({"Orders", Names(1), NumberedRows(3, 1)});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<test::TRecordingWriter>();
    w->FailBeforeWork = "I/O error 32";
    return w;
  };
  EXPECT_THROW(Run(), EInOutError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "On record index 1, I/O error 32");
  EXPECT_TRUE(t->Writer()->Records.empty());
  EXPECT_FALSE(Reader().IsOpen());
}

TEST_F(ConverterFixture, TooFewWriterColumnsFailBeforeAnyRow) {
  // A writer with fixed columns that ignores the source structure.
  struct Narrow : test::TRecordingWriter {
    // Fixed at two columns. The empty override below keeps the writer from widening to the
    // source's three columns.
    Narrow() : TRecordingWriter({"A", "B"}) {}
    void InitBySourceTableStruct(TTableStruct&) override {}
  };
  Make({"Orders", Names(3), NumberedRows(2, 3)});
  t->Dest().MakeWriter = [](const std::string&) { return std::make_unique<Narrow>(); };
  try {
    Run();
    FAIL() << "expected the column check to fail";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(),
                 "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
                 "SourceOptions.OriginColumnCount: 3. ");
  }
  // The column check fails before BeforeWork, so the writer records no calls, and the reader is
  // closed anyway.
  EXPECT_TRUE(t->Writer()->Calls.empty());
  EXPECT_FALSE(Reader().IsOpen());
}

}  // namespace
}  // namespace rowspill
