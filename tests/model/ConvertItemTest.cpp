/*
 * Tests how a convert item prepares and then feeds rows: the order of its logged steps, reading
 * the structure and sample, column subsets, skip/load row windows over known and unknown totals,
 * the writer column check, bad-file setup, and one shared writer across many-into-one items.
 * ItemFixture builds a session from TTestFactory for a convert type. Prepare always binds an item
 * index with ConfigOne before calling Item().Prepare. Export copies the converter's read loop, so
 * a test's expected rows are what a real export would write.
 */
#include <gtest/gtest.h>

#include "TestDoubles.h"
#include "rows/PartColumnDataReader.h"

namespace rowspill::test {
namespace {

// A session of the test doubles with its one item configured.
struct ItemFixture : ::testing::Test {
  TTestFactory factory;
  std::unique_ptr<TConvertSession> session;

  // Each test starts one-to-one. Make replaces the whole session, so tests call it before touching
  // Set(), Source() or Dest().
  void SetUp() override { Make("TableToSelectFile"); }
  void Make(const std::string& convertType) {
    session = factory.NewConvertSession(TConvertTypeOptions::FromConvertType(convertType));
  }
  TConvertItem& Item() { return session->Item(); }
  TTestSourceSet& Set() { return static_cast<TTestSourceSet&>(session->SourceSet()); }
  TTestSourceOptions& Source() { return Set().Source(); }
  TTestDestOptions& Dest() { return static_cast<TTestDestSet&>(session->DestSet()).Dest(); }
  TMemoryReader& Raw() { return Source().Memory(); }
  // CreateDataReader builds a new reader, so any Raw() tweak such as ReportedTotal has to come
  // after Rows.
  void Rows(int count) {
    Source().RowCount = count;
    Source().CreateDataReader();
  }
  // The type is matched without regard to case ("pArT" acts as "Part"), and with "All" the skip
  // and load values are ignored.
  void Part(int skip, int load, const std::string& type = "Part") {
    session->RowsSelect().LoadRowsType = type;
    session->RowsSelect().SkipRows = skip;
    session->RowsSelect().LoadRows = load;
  }
  // ConfigOne comes first because Prepare works on whatever item index was configured last.
  void Prepare(int index = 0) {
    session->ConfigOne(index);
    Item().Prepare();
  }
  // The rows the item delivers, pulled as the converter's end test says.
  std::vector<std::string> Export() {
    // DoAfterDataReaderOpen runs only after Open, because the column-count check and the bad-file
    // setup need an opened reader. TotalRows is read after that.
    TDataReader& r = *Item().DataReader;
    r.Open();
    Item().DoAfterDataReaderOpen();
    const int total = r.TotalRows();
    // Indexes start at 1. With a known total of 2, rows 1 and 2 are taken and the loop stops at
    // index 3 even if HasNext is still true.
    r.GotoIndex(1);
    std::vector<std::string> out;
    while (r.HasNext()) {
      // A negative or unknown total falls back to HasNext alone, so a window over a failed count
      // still ends where the reader runs out.
      if (total >= 0 && !r.TotalRowsUnknown() && r.Index() > total) break;
      out.emplace_back(r.FilteredValue(0));
      r.Next();
    }
    r.Close();
    return out;
  }
};

TEST_F(ItemFixture, PrepareLogsItsStepsInOrder) {
  LogCapture log;
  Part(0, 3);
  Prepare();
  std::vector<std::string> steps;
  for (const auto& l : log.Lines())
    if (l.find("class ") == std::string::npos) steps.push_back(l.substr(l.rfind('\t') + 1));
  EXPECT_EQ(steps, (std::vector<std::string>{"SourceOptions.PrepareConvert", "SourceOptions.DataReader",
                                             "DestOptions.PrepareConvert", "DestOptions.DataWriter",
                                             "ConfigDataReaderWithConvertRowsSelectOptions",
                                             "FDataWriter.InitBySourceTableStruct", "FDataWriter.ReadSourceSample"}));
  // A Part window wraps the memory reader in TPartRowDataReader, and the log names both layers.
  EXPECT_TRUE(log.Has("FilterDataReader class TPartRowDataReader\r\n DataReader class TMemoryReader"));
  EXPECT_TRUE(log.Has("DataWriter class TRecordingWriter"));
  EXPECT_TRUE(log.Has("Source:DB: memory, Table: T1"));
}

// Of 25 rows only 10 are sampled, and the 10th sample row's third column is "Price10". The reader
// is configured twice, once for the sample and once for the export.
TEST_F(ItemFixture, PrepareReadsStructureAndSampleAndHandsThemToTheWriter) {
  Rows(25);
  Prepare();
  EXPECT_EQ(Source().OriginColumns, (TStringList{"ID", "Name", "Price"}));
  EXPECT_EQ(Source().SampleRows.size(), 10u);
  EXPECT_EQ(Source().SampleRows[9][2], "Price10");
  EXPECT_EQ(Source().SelectedColumns, (TStringList{"0", "1", "2"}));
  // When every column is selected in its original order, the item reads the raw reader directly
  // with no subset layer.
  EXPECT_EQ(Item().DataReader, Source().RawReader());
  EXPECT_FALSE(Raw().IsOpen());  // the sample read closes it
  EXPECT_EQ(Source().ConfigDataReaderCount, 2);  // sample, then the export
  EXPECT_EQ(Dest().LastWriter->SampleSeen.size(), 10u);
  EXPECT_EQ(Dest().LastWriter->InitCount, 1);
  EXPECT_EQ(Item().ErrorsToAllow(), 0);
  EXPECT_TRUE(Item().ShouldConvert());
}

TEST_F(ItemFixture, SampleOfAnUnknownCountStillReadsRows) {
  Rows(4);
  Raw().ReportedTotal = -1;
  Prepare();
  EXPECT_EQ(Source().SampleRows.size(), 4u);
}

TEST_F(ItemFixture, SampleOfEmptySourceHasNoRows) {
  Rows(0);
  Prepare();
  EXPECT_TRUE(Source().SampleRows.empty());
  EXPECT_EQ(Source().OriginColumns.Count(), 3);
}

// Index 4 does not exist among 3 columns, so the whole selection falls back to all columns in
// order.
TEST_F(ItemFixture, SelectionBeyondTheSourceExportsAllColumns) {
  Source().SelectedColumns = TStringList{"0", "4"};  // "Columns=1|5"
  Prepare();
  EXPECT_EQ(Source().SelectedColumns, (TStringList{"0", "1", "2"}));
  EXPECT_EQ(Item().DataReader->FieldCount(), 3);
}

// The subset keeps the selection order: {2, 0} reads Price then ID, and it records the source
// indexes for each output column.
TEST_F(ItemFixture, PartialSelectionReadsThroughAColumnSubset) {
  Source().SelectedColumns = TStringList{"2", "0"};
  Prepare();
  ASSERT_NE(Item().DataReader, Source().RawReader());
  EXPECT_EQ(Item().DataReader->FieldCount(), 2);
  EXPECT_EQ(Item().DataReader->FieldName(0), "Price");
  EXPECT_EQ(Source().TableStruct().ColumnNames, (TStringList{"Price", "ID"}));
  EXPECT_EQ(Source().TableStruct().SourceColumnIndexes, (std::vector<int>{2, 0}));
  EXPECT_EQ(Export().front(), "Price1");
}

// Even a full selection needs the subset when the order changes, because the first output column
// must be Price.
TEST_F(ItemFixture, AllColumnsReorderedStillNeedTheSubset) {
  Source().SelectedColumns = TStringList{"2", "1", "0"};
  Prepare();
  ASSERT_NE(Item().DataReader, Source().RawReader());
  EXPECT_EQ(Export().front(), "Price1");
}

struct RowsCase {
  std::string type;
  int skip, load, rows;
  // nullopt leaves the reader's own count unchanged. -1 acts as a count that failed.
  std::optional<int> reported;  // a count the reader reports after the sample
  std::vector<std::string> expected;
};

class ItemRows : public ItemFixture, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(ItemRows, ExportsTheWindowOfRows) {
  const RowsCase c = GetParam();
  Rows(c.rows);
  // This is set after Rows, which has already rebuilt the reader that Raw() returns.
  Raw().ReportedTotal = c.reported;
  Part(c.skip, c.load, c.type);
  Prepare();
  EXPECT_EQ(Export(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRows,
    ::testing::Values(
        RowsCase{"Part", 2, 2, 5, std::nullopt, {"ID3", "ID4"}},
        RowsCase{"pArT", 0, 1, 5, std::nullopt, {"ID1"}},                              // any case
        RowsCase{"Part", 5, 10, 5, std::nullopt, {}},                                  // skips all, no error
        RowsCase{"Part", 4, 10, 5, std::nullopt, {"ID5"}},                             // the last row
        RowsCase{"All", 10, 1, 3, std::nullopt, {"ID1", "ID2", "ID3"}},                // no effect
        RowsCase{"Part", 0, 0, 3, std::nullopt, {}},                                   // limit 0
        RowsCase{"All", 0, 0, 3, -1, {"ID1", "ID2", "ID3"}},                           // failed count
        RowsCase{"Part", 1, 2, 6, -1, {"ID2", "ID3"}}),                                // window, failed count
    [](const auto& info) { return "Case" + IntToStr(info.index); });

TEST_F(ItemFixture, WindowOverUnknownCountReportsUnknown) {
  Rows(6);
  Raw().ReportedTotal = -1;
  Part(1, 2);
  Prepare();
  EXPECT_EQ(Item().DataReader->TotalRows(), -1);
}

// The same skip of 5 over 5 rows throws here and not in the parameter case, because the reader
// reports a known total of 5 and the skip reaches it.
TEST_F(ItemFixture, SkipReachingAKnownTotalIsAnError) {
  Rows(5);
  Raw().ReportedTotal = 5;
  Part(5, 10);
  session->ConfigOne(0);
  try {
    Item().Prepare();
    FAIL() << "expected the skip-rows error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Error: Skip rows (5) >= Total rows (5)");
  }
}

// 3 read columns against 2 writer columns fails in DoAfterDataReaderOpen, before any record
// reaches the writer.
TEST_F(ItemFixture, WriterWithFewerColumnsFailsBeforeAnyRow) {
  Dest().WriterColumns = TStringList{"A", "B"};
  Prepare();
  Item().DataReader->Open();
  try {
    Item().DoAfterDataReaderOpen();
    FAIL() << "expected the column-count error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(),
                 "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
                 "SourceOptions.OriginColumnCount: 3. ");
  }
  EXPECT_TRUE(Dest().LastWriter->Records.empty());
}

// The bad file gets the item's reader and its one selected field, not the source's three.
TEST_F(ItemFixture, BadFileIsSetUpWithTheOpenedReader) {
  Source().SelectedColumns = TStringList{"1"};
  Prepare();
  Item().DataReader->Open();
  Item().DoAfterDataReaderOpen();
  auto* bad = static_cast<TTestBadFile*>(Item().BadFileCreator());
  EXPECT_EQ(bad->Reader, Item().DataReader);
  EXPECT_EQ(bad->SetupFieldCount, 1);
}

// In many-into-one, the destination prepares its writer on the first item only. Each table still
// calls InitBySourceTableStruct, so InitCount is 3.
TEST_F(ItemFixture, ManyIntoOnePreparesTheWriterOnce) {
  Make("TableSetToSelectFile");
  Set().Tables = {"T1", "T2", "T3"};
  TDataWriter* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    Prepare(i);
    if (i == 0) first = Item().DataWriter;
    EXPECT_EQ(Item().DataWriter, first);
  }
  EXPECT_EQ(Dest().PrepareCount, 1);
  EXPECT_EQ(Dest().LastWriter->InitCount, 3);  // every table still describes itself
}

// When the first table fails, the writer is prepared on the next item that succeeds, and still
// only once.
TEST_F(ItemFixture, ManyIntoOneAfterAFailedFirstItemPreparesForTheNext) {
  Make("TableSetToSelectFile");
  Set().Tables = {"T1", "T2", "T3"};
  Source().FailTable = "T1";
  session->ConfigOne(0);
  EXPECT_THROW(Item().Prepare(), EConvertError);
  Prepare(1);
  ASSERT_NE(Item().DataWriter, nullptr);
  EXPECT_EQ(Dest().PrepareCount, 1);
  Prepare(2);
  EXPECT_EQ(Dest().PrepareCount, 1);
}

// Going back to index 0 starts a new run, so the shared writer is prepared a second time and is
// not left open.
TEST_F(ItemFixture, ANewRunPreparesTheSharedWriterAgain) {
  Make("TableSetToSelectFile");
  Set().Tables = {"T1", "T2"};
  Prepare(0);
  Prepare(1);
  Prepare(0);
  EXPECT_EQ(Dest().PrepareCount, 2);
  EXPECT_FALSE(Dest().WriterOpened);
}

// A default-built item has no session to configure it, so Prepare throws and it reports nothing to
// convert.
TEST_F(ItemFixture, UnconfiguredItemRefusesToPrepare) {
  TConvertItem item;
  EXPECT_THROW(item.Prepare(), EConvertError);
  EXPECT_FALSE(item.ShouldConvert());
}

}  // namespace
}  // namespace rowspill::test
