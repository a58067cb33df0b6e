// Progress monitors, the progress and log outputers, and the batch
// outputers, driven against display doubles.
#include <gtest/gtest.h>

#include "EngineDoubles.h"
#include "FakeClock.h"
#include "engine/BatchOutputer.h"
#include "engine/Outputer.h"
#include "engine/ProgressMonitor.h"
#include "engine/Ticks.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::FakeClock;
using test::TFakeBar;
using test::TFakeGrid;
using test::TFakeLines;
using test::TFakeText;

// Durations are rounded to whole seconds without carrying into minutes, so 59600 ms shows as
// "00:00:60" while 3599499 ms rounds down to "00:59:59". Negative values show as zero, and hours
// go past 99, so 360000000 ms is "100:00:00".
TEST(FormatDuration, HoursMinutesAndRoundedSeconds) {
  struct Case {
    double ms;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},          {7000, "00:00:07"},          {59600, "00:00:60"},
      {59400, "00:00:59"},      {3661000, "01:01:01"},       {-250, "00:00:00"},
      {360000000, "100:00:00"}, {3599499, "00:59:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

struct MonitorFixture : ::testing::Test {
  // Declared first so the fake tick function is installed before the monitor exists and is removed
  // after it. SetUp reads the fake time through NowTick.
  FakeClock clock;
  TFakeBar bar;
  TFakeText status, percent, message;
  TGUIProgressMonitor monitor;
  void SetUp() override {
    monitor.Bind(&bar, &status, &percent, &message);
    monitor.StartTick = NowTick();
  }
};

TEST_F(MonitorFixture, BindShowsMessageInBlueAndCountsRecords) {
  EXPECT_EQ(message.Color, clBlue);
  EXPECT_EQ(monitor.Unit, "records");
}

// Remaining time is derived from the elapsed time: 3000 ms for 450 of 1000 records gives 3000 ×
// 550 / 450 ≈ 3667 ms, which rounds to 4 s. The percentage is 450 / 1000 = 45.
TEST_F(MonitorFixture, WorkedShowsCountsPercentElapsedAndRemaining) {
  monitor.SetTotal(1000);
  clock.Advance(3000);
  monitor.Worked(450);
  EXPECT_EQ(status.TextValue, "450 records / 1000 records    Elapsed: 00:00:03    Remaining: 00:00:04");
  EXPECT_EQ(status.ToolTip, status.TextValue);
  EXPECT_EQ(percent.TextValue, "45 %");
  EXPECT_EQ(bar.MaxValue, 1000);
  EXPECT_EQ(bar.PositionValue, 450);
}

// An unknown total makes the monitor indeterminate. The bar's maximum stays one above the count
// (301 at 300), so the bar never looks full, and Done then sets the maximum to the final count.
TEST_F(MonitorFixture, UnknownTotalShowsLowerBoundAndNoRemainingTime) {
  monitor.SetTotal(-1);
  EXPECT_TRUE(monitor.Indeterminate);
  EXPECT_EQ(bar.MaxValue, 0);
  clock.Advance(2000);
  monitor.Worked(300);
  EXPECT_EQ(status.TextValue, "300 records / > 300 records    Elapsed: 00:00:02    Remaining: 00:00:00");
  EXPECT_EQ(percent.TextValue, "");
  EXPECT_EQ(bar.MaxValue, 301);
  EXPECT_EQ(bar.PositionValue, 300);
  monitor.Done(300);
  EXPECT_EQ(bar.MaxValue, 300);
  EXPECT_EQ(bar.PositionValue, 300);
}

// With Step 3 the texts refresh only at counts that are multiples of 3: 3 and 6 refresh, while 4
// and 5 leave the set count unchanged.
TEST_F(MonitorFixture, RefreshesOnlyOnMultiplesOfStep) {
  monitor.SetTotal(250);
  monitor.Step = 3;
  monitor.Worked(3);
  const int shown = status.SetCount;
  monitor.Worked(4);
  monitor.Worked(5);
  EXPECT_EQ(status.SetCount, shown);
  monitor.Worked(6);
  EXPECT_EQ(status.SetCount, shown + 1);
  EXPECT_EQ(bar.PositionValue, 6);
  // A step of 0 is replaced by 1 on the next Worked call, so every count refreshes.
  monitor.Step = 0;  // counts as 1
  monitor.Worked(7);
  EXPECT_EQ(monitor.Step, 1);
  EXPECT_EQ(bar.PositionValue, 7);
}

TEST_F(MonitorFixture, ResetEmptiesTextsAndAppendStatusExtends) {
  monitor.SetStatus("2 tables / 2 tables");
  monitor.AppendStatus("Total Records: 12");
  // AppendStatus joins the new part to the existing status with four spaces.
  EXPECT_EQ(status.TextValue, "2 tables / 2 tables    Total Records: 12");
  monitor.SetMessage("oops");
  EXPECT_EQ(message.ToolTip, "oops");
  monitor.Reset();
  EXPECT_EQ(status.TextValue, "");
  EXPECT_EQ(message.TextValue, "");
  EXPECT_EQ(bar.PositionValue, 0);
}

// The step is the total divided by 100 and rounded up, kept between 1 and 100, so the bar
// refreshes about a hundred times. For example 250 gives 3, 10001 would give 101 but is capped at
// 100, and an unknown total (-1) uses 100.
TEST(ProgressConvertOutputer, StepKeepsRefreshesToAboutAHundred) {
  struct Case {
    int total, step;
  } cases[] = {{0, 1},       {50, 1},      {99, 1},      {100, 1},        {250, 3},
               {10000, 100}, {10001, 100}, {1000000, 100}, {-1, 100}};
  for (const Case& c : cases) EXPECT_EQ(TProgressConvertOutputer::StepForTotal(c.total), c.step) << c.total;
}

struct ProgressOutputerFixture : ::testing::Test {
  FakeClock clock;
  TFakeBar bar;
  TFakeText status, percent, message;
  TFakeLines lines;
  TConvertStatus convertStatus;
  TProgressConvertOutputer outputer;
  void SetUp() override {
    outputer.Bind(&bar, &status, &lines, &percent, &message);
    outputer.SetStatus(&convertStatus);
    // Attach hooks the outputer to the status events; without it Start and Finish would change no
    // display.
    outputer.Attach();
  }
};

TEST_F(ProgressOutputerFixture, EndLineCarriesCountTimeAndDescriptions) {
  convertStatus.TotalRows = 1200;
  convertStatus.SourceDesc = "From Table: dbo.Orders";
  convertStatus.DestDesc = "To File: C:\\out\\orders.csv";
  convertStatus.Start();
  // Start takes the step from TotalRows: 1200 / 100 = 12.
  EXPECT_EQ(outputer.Monitor().Step, 12);
  convertStatus.Converted = 1200;
  clock.Advance(7000);
  convertStatus.Finish();
  const std::string expected =
      "1200 records,    Elapsed: 00:00:07.    From Table: dbo.Orders,    To File: C:\\out\\orders.csv.    ";
  EXPECT_EQ(status.TextValue, expected);
  ASSERT_FALSE(lines.Lines.empty());
  EXPECT_EQ(lines.Lines.back(), expected);
  // A run without errors ends at 100 % and leaves the message text empty.
  EXPECT_EQ(percent.TextValue, "100 %");
  EXPECT_EQ(message.TextValue, "");
}

TEST_F(ProgressOutputerFixture, ErrorsAndStopMessageReachLinesAndMessageText) {
  convertStatus.TotalRows = 10;
  convertStatus.Start();
  convertStatus.ErrorCount = 3;
  convertStatus.LastError = "Set Value Error, at  Row 2, Col: 0 [ID], Value: x\r\nbad";
  convertStatus.RaiseError();
  EXPECT_EQ(lines.Lines.back(), convertStatus.LastError);
  convertStatus.Message = "Maxinum error count (2) exceeded. ";
  convertStatus.RaiseMessage();
  convertStatus.Finish();
  // The end line reports ErrorCount in place of the descriptions, and shows 0 records because
  // Converted was never set. The message text prefixes the stop message with the log hint.
  EXPECT_EQ(lines.Lines.back(), "0 records,    Elapsed: 00:00:00.    3 rows can not convert.");
  EXPECT_EQ(message.TextValue, "Error, please see log.    Maxinum error count (2) exceeded. ");
}

TEST_F(ProgressOutputerFixture, ProgressFollowsConvertedCount) {
  convertStatus.TotalRows = 50;
  convertStatus.Start();
  for (int i = 1; i <= 20; ++i) {
    convertStatus.Converted = i;
    convertStatus.RaiseProgress();
  }
  EXPECT_EQ(bar.PositionValue, 20);
  // 20 of 50 records is 40 %.
  EXPECT_EQ(percent.TextValue, "40 %");
  outputer.Clear();
  EXPECT_TRUE(lines.Lines.empty());
  EXPECT_EQ(status.TextValue, "");
}

TEST_F(ProgressOutputerFixture, OutputAlsoAppendsToTheLogFile) {
  test::TempDir dir;
  outputer.SetLogFile(dir.File("run.log"));
  outputer.Output("Start Convert");
  EXPECT_EQ(lines.Lines.back(), "Start Convert");
  const std::string log = test::ReadFileBytes(dir.File("run.log"));
  // Each log line starts with "[", a time stamp whose closing "]" sits at offset 24, then the text
  // and a CRLF.
  ASSERT_GT(log.size(), 26u);
  EXPECT_EQ(log[0], '[');
  EXPECT_EQ(log.substr(24), "] Start Convert\r\n");
}

// The lines of a conversion log without their time stamps.
std::vector<std::string> LogTexts(const std::string& file) {
  std::vector<std::string> out;
  const std::string text = test::ReadFileBytes(file);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Drops everything up to and including the first "] "; a line without it is kept whole.
    const size_t close = line.find("] ");
    out.push_back(close == std::string::npos ? line : line.substr(close + 2));
    // Steps past the CRLF. A last line without a CRLF ends at the text's end, and the loop then
    // stops.
    pos = end + 2;
  }
  return out;
}

// Because LogTexts splits at CRLF, the error's two parts appear as two entries. The summary here
// uses no commas and puts two spaces before the error count, and 65000 ms shows as 00:01:05.
TEST(LogConvertOutputer, WritesErrorsStopMessageAndSummary) {
  FakeClock clock;
  test::TempDir dir;
  TConvertStatus status;
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("convert.log"));
  outputer.SetStatus(&status);
  outputer.Attach();

  status.SourceDesc = "From Table: dbo.Orders";
  status.DestDesc = "To File: /out/orders.csv";
  status.Start();
  status.LastError = "Read Data Error, at:  Row 4\r\nunreadable";
  status.ErrorCount = 3;
  status.RaiseError();
  status.Message = "Maxinum error count (2) exceeded. ";
  status.RaiseMessage();
  status.Converted = 7;
  clock.Advance(65000);
  status.Finish();

  std::vector<std::string> expected = {"Read Data Error, at:  Row 4", "unreadable",
                                       "Maxinum error count (2) exceeded. ", "From Table: dbo.Orders",
                                       "To File: /out/orders.csv",
                                       "7 records    Elapsed: 00:01:05.  3 rows can not convert."};
  EXPECT_EQ(LogTexts(dir.File("convert.log")), expected);
}

TEST(LogConvertOutputer, EmptyItemWithoutDescriptionsLogsOnlyTheCount) {
  FakeClock clock;
  test::TempDir dir;
  TConvertStatus status;
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("convert.log"));
  outputer.SetStatus(&status);
  outputer.Attach();
  status.Start();
  status.Finish();
  // With no descriptions and no errors, only the count line is written, and without a final
  // period.
  EXPECT_EQ(LogTexts(dir.File("convert.log")), std::vector<std::string>{"0 records    Elapsed: 00:00:00"});
}

// Only finished items that succeeded advance the count. The failed first item leaves Completed at
// 0, and the second makes it 1 of 2, which is 50 %.
TEST(ProgressBatchOutputer, CountsFinishedItemsAndAppendsTheTotal) {
  FakeClock clock;
  TFakeBar bar;
  TFakeText status, percent, message;
  TProgressBatchOutputer outputer;
  outputer.Bind(&bar, &status, "tables", &percent, &message);
  outputer.Clear();
  outputer.SetItemCount(2);

  // First item failed: no records, no advance.
  outputer.SetItemName("dbo.A");
  outputer.SetItemStatus("Failed");
  outputer.SetItemDest("a.csv");
  EXPECT_EQ(outputer.Completed, 0);
  // Second item succeeded.
  outputer.SetItemName("dbo.B");
  outputer.SetItemStatus("Success");
  outputer.SetItemRecords(5);
  outputer.SetItemDest("b.csv");
  outputer.SetTotal(5);

  EXPECT_EQ(status.TextValue.rfind("1 tables / 2 tables    Elapsed: ", 0), 0u) << status.TextValue;
  EXPECT_NE(status.TextValue.find("    Total Records: 5"), std::string::npos);
  EXPECT_EQ(percent.TextValue, "50 %");
  EXPECT_EQ(bar.PositionValue, 1);
  outputer.ShowMessage("done");
  EXPECT_EQ(message.TextValue, "done");
}

TEST(GridBatchOutputer, WritesResultsIntoTheMatchingRow) {
  // Four columns, read with the outputer's constructor arguments: name in 0, status in 1, records
  // in 2, destination in 3. The destination column is a list, so a written destination also
  // becomes one of its choices.
  TFakeGrid grid(4, {"dbo.Customers", "dbo.Orders", "DBO.ORDERS"});
  grid.Kinds[3] = TGridControl::TColumnKind::List;
  auto outputer = std::make_unique<TGridBatchOutputer>(0, 1, 2, 3);
  outputer->Bind(&grid);

  // An exact name match is searched for first; only when there is none is the first
  // case-insensitive match used.
  outputer->SetItemName("DBO.ORDERS");  // exact match wins over the earlier case-insensitive one
  EXPECT_EQ(outputer->Row, 2);
  outputer->SetItemName("dbo.orders");  // no exact match: first ignoring case
  EXPECT_EQ(outputer->Row, 1);
  outputer->SetItemStatus("Partly");
  outputer->SetItemRecords(1200);
  outputer->SetItemDest("orders.csv");
  EXPECT_EQ(grid.Cell(1, 1), "Partly");
  EXPECT_EQ(grid.Cell(2, 1), "1200");
  EXPECT_EQ(grid.Cell(3, 1), "orders.csv");
  EXPECT_TRUE(grid.HasChoice(3, "orders.csv"));

  // An unmatched name keeps the last row, so the next status overwrites row 1.
  outputer->SetItemName("dbo.Missing");  // unmatched: the row stays
  outputer->SetItemStatus("Failed");
  EXPECT_EQ(grid.Cell(1, 1), "Failed");

  // Clear empties the status and record cells of every row but leaves the destinations.
  outputer->Clear();
  for (int r = 0; r < grid.RowCount(); ++r) {
    EXPECT_EQ(grid.Cell(1, r), "");
    EXPECT_EQ(grid.Cell(2, r), "");
  }
  EXPECT_EQ(grid.Cell(3, 1), "orders.csv");

  outputer.reset();
  EXPECT_FALSE(grid.Colorer) << "releasing the outputer removes the colouring";
}

TEST(GridBatchOutputer, ColoursStatusCellsByResult) {
  TFakeGrid grid(3, {"a", "b", "c", "d", "e"});
  TGridBatchOutputer outputer(0, 1, 2);
  outputer.Bind(&grid);
  // Each status text has its own colour; "Running" and an empty status share one.
  const std::pair<const char*, TColor> cases[] = {
      {"Failed", 0xFF0000}, {"Partly", 0x800080}, {"Success", 0x008000}, {"Running", 0x808000}, {"", 0x808000}};
  int row = 0;
  for (const auto& [text, color] : cases) {
    grid.SetCell(1, row, text);
    EXPECT_EQ(grid.ColorOf(1, row), color) << text;
    ++row;
  }
  EXPECT_FALSE(grid.ColorOf(0, 0).has_value()) << "only the status column is coloured";
}

TEST(GridBatchOutputer, NoDestinationColumnAndEmptyGridAreHarmless) {
  // A grid without rows: every match fails, Row stays -1 and the setters write nothing.
  TFakeGrid grid(3, {});
  TGridBatchOutputer outputer(0, 1, 2);
  outputer.Bind(&grid);
  outputer.SetItemName("x");
  outputer.SetItemStatus("Success");
  outputer.SetItemRecords(1);
  outputer.SetItemDest("x.csv");
  EXPECT_EQ(outputer.Row, -1);
}

}  // namespace
}  // namespace rowspill
