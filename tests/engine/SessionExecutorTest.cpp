// The session executor: item results, failure reports, summary lines, the
// batch outputer, stop, the shared writer of a many-into-one set, and the
// recent-session dump of interactive runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "SessionHarness.h"
#include "engine/SessionExecutor.h"
#include "services/RunMode.h"
#include "support/EnvGuard.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::TempDir;
using test::TFakeGrid;
using test::TFakeLines;
using test::TRecordingWriter;
using test::TRows;
using test::TShape;
using test::TTestSession;
using test::TTestTable;
using test::TMemoryReader;

// n rows of {"r", "vr"}; the values "v1", "v2" and so on let a writer refuse one row by value.
TRows Rows(int n) {
  TRows rows;
  for (int r = 1; r <= n; ++r) rows.push_back({std::to_string(r), "v" + std::to_string(r)});
  return rows;
}

// A table with columns ID and V and n numbered rows.
TTestTable Table(const std::string& name, int rows) { return {name, {"ID", "V"}, Rows(rows)}; }

// Runs sessions through an executor with a progress outputer whose text
// area keeps every line, and a grid batch outputer over the item names.
struct ExecutorFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TTestSession> t;
  TConvertSessionExecutor executor;
  TProgressConvertOutputer outputer;
  TFakeLines lines;
  // Grid and batch outputer are rebuilt by each Make so that their rows match the item names of
  // that session.
  std::unique_ptr<TFakeGrid> grid;
  std::unique_ptr<TGridBatchOutputer> batch;

  // Item names are "dbo." plus the table name, so the grid rows match the names the executor
  // reports. The progress outputer gets only the line area; its other displays are left null.
  void Make(TShape shape, std::vector<TTestTable> tables) {
    std::vector<std::string> names;
    for (auto& table : tables) names.push_back("dbo." + table.Name);
    t = std::make_unique<TTestSession>(shape, std::move(tables), dir.Path().string() + "/");
    outputer.Bind(nullptr, nullptr, &lines, nullptr, nullptr);
    grid = std::make_unique<TFakeGrid>(4, names);
    batch = std::make_unique<TGridBatchOutputer>(0, 1, 2, 3);
    batch->Bind(grid.get());
    executor.SetSession(t->session);
    executor.SetOutputer(&outputer);
    executor.SetBatchOutputer(batch.get());
  }
  // Lines from "Total Convert Records: " on.
  std::vector<std::string> Summary() const {
    auto it = std::find_if(lines.Lines.begin(), lines.Lines.end(),
                           [](const std::string& l) { return l.rfind("Total Convert Records: ", 0) == 0; });
    return {it, lines.Lines.end()};
  }
  bool HasLine(const std::string& line) const {
    return std::find(lines.Lines.begin(), lines.Lines.end(), line) != lines.Lines.end();
  }
  // Column 1 holds each item's status.
  std::string Status(int row) const { return grid->Cell(1, row); }
};

TEST_F(ExecutorFixture, OneItemRunHasNoSetSummary) {
  Make(TShape::OneToOne, {Table("Orders", 3)});
  EXPECT_TRUE(executor.Execute());
  ASSERT_FALSE(lines.Lines.empty());
  EXPECT_EQ(lines.Lines.front(), "Start Convert");
  EXPECT_EQ(lines.Lines[1].rfind("3 records,    Elapsed: ", 0), 0u) << lines.Lines[1];
  // A run of a single item ends with the record total and "End Convert", without the per-table
  // counts.
  EXPECT_EQ(Summary(), (std::vector<std::string>{"Total Convert Records: 3", "End Convert"}));
  EXPECT_EQ(executor.Total, 3);
  EXPECT_EQ(Status(0), "Success");
  EXPECT_EQ(grid->Cell(2, 0), "3");
  EXPECT_EQ(grid->Cell(3, 0), "orders.csv");
}

TEST_F(ExecutorFixture, FailedItemIsReportedAndTheRunGoesOn) {
  TTestTable broken = Table("B", 2);
  broken.Tweak = [](TMemoryReader& r) { r.FailOpen = "Invalid object name 'dbo.B'."; };
  // The middle table cannot be opened; the items before and after it still run.
  Make(TShape::NToN, {Table("A", 2), broken, Table("C", 4)});
  test::LogCapture log;
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(HasLine("Convert Failed"));
  EXPECT_TRUE(HasLine("ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"));
  EXPECT_TRUE(HasLine("Invalid object name 'dbo.B'."));
  // This failure is not an I/O error, so the hint to close the data file is left out.
  EXPECT_FALSE(HasLine("Please close data file if it is opened in other application."));
  EXPECT_TRUE(log.Has("[error]", "In GridDataConverter.Execute, Invalid object name 'dbo.B'."));
  EXPECT_TRUE(log.Has("[debug]", "MaybeExceptReason: Invalid object name 'dbo.B'. , DataIndex: 0. "));
  // The record total is 2 + 4 = 6 from the two items that succeeded. "Converted 3 tables" counts
  // the failed item too.
  EXPECT_EQ(Summary(), (std::vector<std::string>{"Total Convert Records: 6", "End Convert", "Total 3 tables",
                                                 "Converted 3 tables", "Succeeded 2 tables",
                                                 "Failed (partly) 1 tables", "Failed (partly) tables:",
                                                 "DB: test, Table: dbo.B"}));
  EXPECT_EQ(Status(0), "Success");
  EXPECT_EQ(Status(1), "Failed");
  EXPECT_EQ(grid->Cell(2, 1), "") << "no record count for a failed item";
  EXPECT_EQ(Status(2), "Success");
  EXPECT_EQ(grid->Cell(2, 2), "4");
  EXPECT_EQ(grid->Cell(3, 2), "dbo.C.csv");
}

TEST_F(ExecutorFixture, ConfigurationFailureNamesTheItemAndItsIndex) {
  TTestTable missing = Table("B", 2);
  // Configuring this item fails, so the failure is reported with its 0-based index in the session,
  // 1.
  missing.FailConfig = true;
  Make(TShape::NToN, {Table("A", 1), missing});
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(HasLine("ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception"));
  EXPECT_TRUE(HasLine("Table not found: B"));
  EXPECT_EQ(Summary().back(), "DB: test, Table: dbo.B");
  EXPECT_EQ(Status(1), "Failed");
}

TEST_F(ExecutorFixture, RefusedRecordMakesTheItemPartly) {
  // Both tables have a row with value "v2", so each loses one record: A writes 2 and B writes 1,
  // for a total of 3, and both end as Partly.
  Make(TShape::NToN, {Table("A", 3), Table("B", 2)});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<TRecordingWriter>();
    w->RefuseValue = [](std::string_view v) { return v == "v2"; };
    return w;
  };
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(Summary(), (std::vector<std::string>{"Total Convert Records: 3", "End Convert", "Total 2 tables",
                                                 "Converted 2 tables", "Succeeded 0 tables",
                                                 "Failed (partly) 2 tables", "Failed (partly) tables:",
                                                 "DB: test, Table: dbo.A", "DB: test, Table: dbo.B"}));
  EXPECT_EQ(Status(0), "Partly");
  EXPECT_EQ(grid->Cell(2, 0), "2");
  EXPECT_EQ(grid->ColorOf(1, 0), clPurple);
}

TEST_F(ExecutorFixture, StopDuringTheFirstItemStartsNoOther) {
  Make(TShape::NToN, {Table("A", 10), Table("B", 10), Table("C", 10)});
  executor.SetIdleCallback([&] {
    // Stop is requested at RecordCount 3. One more record passes, so 4 are written, and items B
    // and C never start, which leaves their status empty.
    if (executor.Converter().RecordCount == 3) executor.Stop();
  });
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(HasLine("Stopped"));
  EXPECT_EQ(Summary(), (std::vector<std::string>{"Total Convert Records: 4", "End Convert", "Total 3 tables",
                                                 "Converted 1 tables", "Succeeded 0 tables",
                                                 "Failed (partly) 1 tables", "Failed (partly) tables:",
                                                 "DB: test, Table: dbo.A"}));
  EXPECT_EQ(Status(0), "Partly");
  EXPECT_EQ(Status(1), "");
  EXPECT_FALSE(executor.Stopped()) << "cleared for a next run";
}

TEST_F(ExecutorFixture, LockedOutputGetsTheCloseFileHint) {
  Make(TShape::OneToOne, {Table("Orders", 1)});
  t->Dest().MakeWriter = [](const std::string&) {
    auto w = std::make_unique<TRecordingWriter>();
    // This I/O error text makes the executor add the hint to close the data file.
    w->FailBeforeWork = "I/O error 32";
    return w;
  };
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(HasLine("I/O error 32"));
  EXPECT_TRUE(HasLine("Please close data file if it is opened in other application."));
  EXPECT_EQ(Status(0), "Failed");
}

TEST_F(ExecutorFixture, OutputWriteErrorFailsTheItemAndAbandonsTheOutput) {
  Make(TShape::OneToOne, {Table("Orders", 5)});
  std::vector<std::string>* calls = nullptr;
  t->Dest().MakeWriter = [&](const std::string&) {
    auto w = std::make_unique<TRecordingWriter>();
    int written = 0;
    // The counter is captured by value in a mutable lambda, so each writer counts its own writes.
    // The third write fails.
    w->FailWriteIo = [written](const std::vector<std::string>&) mutable { return ++written == 3; };
    // The session owns the writer, so the test keeps a pointer to its call list to check the
    // lifecycle afterwards.
    calls = &w->Calls;
    return w;
  };
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(Status(0), "Failed");
  EXPECT_TRUE(HasLine("Cannot write file \"To File: memory\". No space left on device"));
  // The I/O failure fails the item without being counted as a refused record.
  EXPECT_EQ(executor.Converter().Status().ErrorCount, 0) << "counted as a refused record";
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AbandonWork"}));
}

TEST_F(ExecutorFixture, RunWithoutConvertOutputerFails) {
  Make(TShape::OneToOne, {Table("Orders", 1)});
  // An outputer that is not a progress convert outputer. Execute then fails as a whole and returns
  // false instead of running any item.
  struct PlainOutputer : TOutputer {
    void Attach() override {}
    void Output(const std::string& text) override { Lines.push_back(text); }
    std::vector<std::string> Lines;
  } plain;
  executor.SetOutputer(&plain);
  test::LogCapture log;
  EXPECT_FALSE(executor.Execute());
  EXPECT_EQ(plain.Lines, std::vector<std::string>{"Invalid class typecast"});
  EXPECT_TRUE(log.Has("[error]", "In TConvertSessionExecutor.Execute, Invalid class typecast"));
}

// ---- the shared writer of similar tables into one file ----

struct SharedWriterFixture : ExecutorFixture {
  // Pointers into the writer made last, plus a count of how many writers were made.
  std::vector<std::string>* calls = nullptr;
  TRows* records = nullptr;
  int writersMade = 0;
  // Sets up a many-into-one session in which every writer made records its calls. When
  // failAfterWork is given, the writer is set to fail in AfterWork with that text.
  void MakeSet(std::vector<TTestTable> tables, const char* failAfterWork = nullptr) {
    Make(TShape::NTo1, std::move(tables));
    t->Dest().MakeWriter = [this, failAfterWork](const std::string&) {
      auto w = std::make_unique<TRecordingWriter>();
      w->FailAfterWork = failAfterWork;
      calls = &w->Calls;
      records = &w->Records;
      ++writersMade;
      return w;
    };
  }
};

// One writer serves all three items, opened once and finished once, with 2 + 3 + 1 = 6 records.
TEST_F(SharedWriterFixture, AllItemsWriteThroughOneWriterOpenedAndFinishedOnce) {
  MakeSet({Table("A", 2), Table("B", 3), Table("C", 1)});
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(writersMade, 1);
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
  EXPECT_EQ(records->size(), 6u);
  EXPECT_EQ(executor.Total, 6);
}

// The first item fails while configuring, yet the single writer still serves B and C with 3 + 1 =
// 4 records.
TEST_F(SharedWriterFixture, FailedFirstItemLeavesTheOthersAWriter) {
  TTestTable missing = Table("A", 2);
  missing.FailConfig = true;
  MakeSet({missing, Table("B", 3), Table("C", 1)});
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(writersMade, 1);
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
  EXPECT_EQ(records->size(), 4u);
  EXPECT_EQ(Status(1), "Success");
  EXPECT_EQ(Status(2), "Success");
}

TEST_F(SharedWriterFixture, FailedLastItemStillFinishesTheOutput) {
  TTestTable broken = Table("C", 2);
  broken.Tweak = [](TMemoryReader& r) { r.FailOpen = "gone"; };
  MakeSet({Table("A", 2), Table("B", 3), broken});
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
  EXPECT_EQ(Status(2), "Failed");
}

TEST_F(SharedWriterFixture, UnconfigurableLastItemStillFinishesTheOutput) {
  TTestTable missing = Table("C", 2);
  missing.FailConfig = true;
  MakeSet({Table("A", 2), Table("B", 3), missing});
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
}

// Stop is requested at RecordCount 1 in A, so two records are written, and the shared writer still
// gets exactly one AfterWork.
TEST_F(SharedWriterFixture, StopFinishesTheOutputOnce) {
  MakeSet({Table("A", 10), Table("B", 3), Table("C", 1)});
  executor.SetIdleCallback([&] {
    if (executor.Converter().RecordCount == 1) executor.Stop();
  });
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
  EXPECT_EQ(records->size(), 2u);
}

// The failure to finish the shared output is charged to the last item, B, and B is listed among
// the failed tables.
TEST_F(SharedWriterFixture, FailureToFinishFailsTheLastItem) {
  MakeSet({Table("A", 2), Table("B", 3)}, "No space left on device");
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(Status(0), "Success");
  EXPECT_EQ(Status(1), "Failed");
  EXPECT_TRUE(HasLine("No space left on device"));
  EXPECT_EQ(Summary().back(), "DB: test, Table: dbo.B");
}

TEST_F(SharedWriterFixture, ItemFailingPartWayKeepsTheSharedOutputFromReplacingTheEarlierFile) {
  MakeSet({Table("A", 2), Table("B", 3), Table("C", 1)});
  std::vector<std::string>* writerCalls = nullptr;
  auto make = t->Dest().MakeWriter;
  // Wraps the fixture's factory to add a write failure. Records 1 and 2 come from A, so the fourth
  // write is B's second record.
  t->Dest().MakeWriter = [&, make](const std::string& name) {
    auto w = make(name);
    auto* recording = static_cast<TRecordingWriter*>(w.get());
    int written = 0;
    // The fourth record is the second of B.
    recording->FailWriteIo = [written](const std::vector<std::string>&) mutable { return ++written == 4; };
    writerCalls = &recording->Calls;
    return w;
  };
  EXPECT_TRUE(executor.Execute());
  ASSERT_NE(writerCalls, nullptr);
  EXPECT_EQ(*writerCalls, (std::vector<std::string>{"BeforeWork", "AbandonWork"}));
  EXPECT_EQ(Status(0), "Success");
  EXPECT_EQ(Status(1), "Failed");
  // C runs after the shared writer was abandoned and fails as well.
  EXPECT_EQ(Status(2), "Failed");
  EXPECT_TRUE(HasLine("The output was not replaced, because an item of this run failed: To File: memory"));
}

// Each Execute prepares a new writer, so two are made and the pointers now show the second run's 2
// + 1 = 3 records.
TEST_F(SharedWriterFixture, SecondRunPreparesAndOpensAgain) {
  MakeSet({Table("A", 2), Table("B", 1)});
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(writersMade, 2);
  EXPECT_EQ(*calls, (std::vector<std::string>{"BeforeWork", "AfterWork"}));
  EXPECT_EQ(records->size(), 3u);
}

// ---- interactive runs ----

struct InteractiveRun : ExecutorFixture {
  TempDir data;
  // Keeps the error-level lines of this run so the executor can read them; SetUp sets the
  // threshold and installs it.
  TMemoryLogAppender errorMemory{1024};
  std::vector<std::string> shown;
  // Points the data home at a temp directory, so the recent-session file is written under it.
  test::EnvGuard dataHome{"XDG_DATA_HOME", data.Path().string()};
  void SetUp() override {
    errorMemory.Threshold = TLogLevel::Error;
    GlobalLog().AddAppender(&errorMemory);
    SetErrorMemory(&errorMemory);
    // Records every error text the executor would present to the user.
    SetErrorPresenter([this](const std::string& text) { shown.push_back(text); });
  }
  void TearDown() override {
    // Restores the global state changed by SetUp and by the tests, in reverse order.
    SetGUIMode(false);
    SetErrorMemory(nullptr);
    SetErrorPresenter(nullptr);
    GlobalLog().RemoveAppender(&errorMemory);
  }
  std::string RecentFile() const { return (data.Path() / "Rowspill" / "recent.uld").string(); }
};

// In GUI mode a failed run dumps the session to the recent file and to the debug log. It then
// presents the single line "Convert Has Exception." and leaves the error memory empty.
TEST_F(InteractiveRun, DumpsTheSessionAndShowsErrors) {
  SetGUIMode(true);
  TTestTable broken = Table("Orders", 1);
  broken.Tweak = [](TMemoryReader& r) { r.FailOpen = "gone"; };
  Make(TShape::OneToOne, {broken});
  test::LogCapture log;
  EXPECT_TRUE(executor.Execute());
  const std::string dumped = test::ReadFileBytes(RecentFile());
  EXPECT_NE(dumped.find("ConvertType=TableToSelectFile"), std::string::npos) << dumped;
  EXPECT_TRUE(log.Has("[debug]", "ConvertType=TableToSelectFile"));
  EXPECT_EQ(shown, std::vector<std::string>{"Convert Has Exception."});
  EXPECT_EQ(errorMemory.LineCount(), 0);
}

TEST_F(InteractiveRun, ErrorsFromBeforeTheRunAreNotReportedAsTheRuns) {
  SetGUIMode(true);
  // Logged before the run, so it sits in the error memory but must not be presented as an error of
  // this run.
  GlobalLog().Error("an earlier statement of the query window failed");
  Make(TShape::OneToOne, {Table("Orders", 1)});
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(shown.empty()) << shown.front();
}

// GUI mode stays off here, so no recent file is written and nothing is presented.
TEST_F(InteractiveRun, HeadlessRunWritesNoRecentFile) {
  Make(TShape::OneToOne, {Table("Orders", 1)});
  EXPECT_TRUE(executor.Execute());
  EXPECT_FALSE(std::filesystem::exists(RecentFile()));
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace rowspill
