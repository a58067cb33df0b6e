/*
 * Exercises TUniDBReader and the ODBC query under it against the fixture's sample server. It
 * covers type conversion to text, block-wise fetching and index moves, row counts, multi-batch
 * scripts split at GO, samples, concurrent statements, dropped or slow connections, big results
 * read ahead on another thread, and rows handed over through a TPrefetchBoard. Each test seeds
 * data with StartWith, then sets a connection, SourceType and SQL on the reader before Open or
 * OpenFirst. Rows are walked with HasNext/Next and read with Value. Script errors go to a handler
 * set with SetScriptErrorHandler, which tests reset to nullptr afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>


#include "DBFixture.h"
#include "base/Errors.h"
#include "odbc/OdbcQuery.h"
#include "services/AppConfig.h"
#include "services/Log.h"
#include "source/DBReader.h"
#include "source/Prefetch.h"
#include "source/SqlExecutor.h"

namespace rowspill::test {
namespace {

// Row 1 holds one value for each column type. Row 2 sets only id, so every other column is NULL
// and must read as an empty string.
const char* kAllTypes =
    "CREATE TABLE AllTypes(id int PRIMARY KEY, ti tinyint, si smallint, bi bigint, bt bit, re real, fl float, "
    "de decimal(18,2), mo money, sm smallmoney, dt date, tm time, dtm datetime, dt2 datetime2, sdt smalldatetime, "
    "dto datetimeoffset, ch char(5), vc varchar(20), nc nchar(4), nv nvarchar(30), tx text, ntx ntext, "
    "vcm varchar(max), nvm nvarchar(max), bin binary(4), vb varbinary(16), vbm varbinary(max), img image, "
    "gu uniqueidentifier, xm xml);"
    "INSERT INTO AllTypes VALUES (1, 255, -32768, 9223372036854775807, 1, 0.1, 0.1, 12.5, 12.3456, -3.5, "
    "'2024-02-09', '13:45:07.1234567', '2024-02-09 13:45:07.123', '2024-02-09 13:45:07.1234567', "
    "'2024-02-09 13:45:00', '2024-02-09 13:45:07.5 +02:00', 'ab', 'h\xC3\xA9llo', 'z\xC3\xB6', "
    "'Zo\xC3\xAB \xE2\x9C\x93', 'text', 'ntext', 'vmax', 'nvmax \xE2\x9C\x93', X'000AFF10', X'0102', X'CAFE', "
    "X'BEEF', '0a1b2c3d-4e5f-0607-abcd-0123456789ef', '<a>1</a>');"
    "INSERT INTO AllTypes (id) VALUES (2);";

// Nums holds n = 1..10 with labels n1..n10. Log starts empty, so tests can count how many times an
// insert ran.
const char* kNumbers =
    "CREATE TABLE Nums(n int PRIMARY KEY, label nvarchar(10));"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) "
    "INSERT INTO Nums SELECT x, 'n' || x FROM c;"
    "CREATE TABLE Log(msg nvarchar(50));";

class DBReaderTest : public DBFixture {
 protected:
  void OpenReader(const std::string& sql, const std::string& sourceType = "Query") {
    reader.SetConnection(&Connection);
    reader.SourceType = sourceType;
    reader.SQL = sql;
    reader.Open();
  }
  // Reads from the current row to the end, so the result depends on where the reader already
  // stands; afterwards HasNext is false.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> values;
    for (; reader.HasNext(); reader.Next()) values.emplace_back(reader.Value(column));
    return values;
  }
  TUniDBReader reader;
};

struct TypeCase {
  const char* column;
  TFieldType type;
  const char* text;
};

TEST_F(DBReaderTest, DeliversEveryTypeAsItsText) {
  StartWith(kAllTypes);
  OpenReader("select * from AllTypes order by id");
  // Each entry gives the column, the field type the reader must report and its exact text.
  // decimal(18,2) keeps two places, money and smallmoney four, and char and nchar are padded to
  // their declared width.
  const TypeCase cases[] = {
      {"ti", ftWord, "255"},
      {"si", ftSmallint, "-32768"},
      {"bi", ftLargeint, "9223372036854775807"},
      {"bt", ftBoolean, "True"},
      {"re", ftFloat, "0.1"},
      {"fl", ftFloat, "0.1"},
      {"de", ftBCD, "12.50"},
      {"mo", ftCurrency, "12.3456"},
      {"sm", ftCurrency, "-3.5000"},
      {"dt", ftDate, "2024-02-09"},
      {"tm", ftTime, "13:45:07.1234567"},
      {"dtm", ftDateTime, "2024-02-09 13:45:07.123"},
      {"dt2", ftDateTime, "2024-02-09 13:45:07.1234567"},
      {"sdt", ftDateTime, "2024-02-09 13:45:00"},
      {"dto", ftTimeStampOffset, "2024-02-09 13:45:07.5 +02:00"},
      {"ch", ftString, "ab   "},  // fixed-length text keeps its blanks
      {"vc", ftString, "h\xC3\xA9llo"},
      {"nc", ftWideString, "z\xC3\xB6  "},
      {"nv", ftWideString, "Zo\xC3\xAB \xE2\x9C\x93"},
      {"tx", ftMemo, "text"},
      {"ntx", ftWideMemo, "ntext"},
      {"vcm", ftMemo, "vmax"},
      {"nvm", ftWideMemo, "nvmax \xE2\x9C\x93"},
      {"bin", ftBytes, "000AFF10"},
      {"vb", ftVarBytes, "0102"},
      {"vbm", ftBlob, "CAFE"},
      {"img", ftBlob, "BEEF"},
      {"gu", ftGuid, "0A1B2C3D-4E5F-0607-ABCD-0123456789EF"},
      {"xm", ftWideMemo, "<a>1</a>"},
  };
  ASSERT_EQ(reader.FieldCount(), 30);
  ASSERT_TRUE(reader.HasNext());
  for (const TypeCase& c : cases) {
    int i = reader.FieldNames.IndexOf(c.column);
    ASSERT_GE(i, 0) << c.column;
    EXPECT_EQ(reader.FieldType(i), c.type) << c.column;
    EXPECT_EQ(reader.Value(i), c.text) << c.column;
    // Value and FilteredValue must give the same text for each of these columns.
    EXPECT_EQ(reader.FilteredValue(i), c.text) << c.column;
  }
  reader.Next();
  ASSERT_TRUE(reader.HasNext());
  // Starts at 1 because column 0, id, holds 2 in the second row.
  for (int i = 1; i < reader.FieldCount(); ++i) EXPECT_EQ(reader.Value(i), "") << reader.FieldName(i);
  reader.Next();
  EXPECT_FALSE(reader.HasNext());
  EXPECT_EQ(reader.TotalRows(), 2);
}

TEST_F(DBReaderTest, StreamsInBlocksAndMovesForwardByIndex) {
  StartWith(kNumbers);
  reader.SetFetchRows(3);
  OpenReader("select n, label from Nums order by n");
  // The total comes from a separate count statement, not from fetching: with blocks of 3, only the
  // first block has been fetched here.
  EXPECT_EQ(reader.TotalRows(), 10);  // ORDER BY does not stop the count
  // Index is 1-based, so a freshly opened reader stands on index 1.
  EXPECT_EQ(reader.Index(), 1);
  reader.GotoIndex(1);
  EXPECT_EQ(reader.Value(0), "1");
  // With blocks of 3, rows 1-3 and 4-6 are separate blocks, so GotoIndex(5) crosses into the
  // second one. Column then starts at row 5 itself.
  reader.GotoIndex(5);
  EXPECT_EQ(reader.Index(), 5);
  EXPECT_EQ(reader.Value(1), "n5");
  std::vector<std::string> rest = Column(0);
  EXPECT_EQ(rest, (std::vector<std::string>{"5", "6", "7", "8", "9", "10"}));
  reader.Close();
  EXPECT_EQ(reader.TotalRows(), 0);
  EXPECT_EQ(reader.FieldCount(), 0);
  // After Close the query is inactive, so a move by index throws instead of reading old rows.
  EXPECT_THROW(reader.GotoIndex(1), EConvertError);  // "Query is not active"
}

// The row hint (a sample's limit, a count taken before the rows) only sizes
// the fetch block: a result longer than expected is still read whole, in
// order, and a hint longer than the result changes nothing either.
TEST_F(DBReaderTest, ARowHintSizesTheBlockButNeverCutsTheResult) {
  StartWith(kNumbers);
  // Hints below, equal to and above the 10 rows in Nums must each give all 10 rows in order.
  for (int hint : {1, 3, 10, 500}) {
    odbc::TOdbcQuery q(&Connection.Odbc());
    q.SetFetchRows(1000);
    q.SetRowHint(hint);
    q.SQL = "select n, label from Nums order by n";
    q.Open();
    std::vector<std::string> seen;
    for (; q.Active() && !q.Eof(); q.Next()) seen.push_back(std::string(q.AsText(0)) + "/" + std::string(q.AsText(1)));
    ASSERT_EQ(seen.size(), 10u) << "hint " << hint;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(seen[static_cast<size_t>(i)], std::to_string(i + 1) + "/n" + std::to_string(i + 1)) << "hint " << hint;
  }
}

TEST_F(DBReaderTest, FetchSizeOutsideTheRangeIsClamped) {
  // The fetch size is kept in 1..65535: 0 becomes 1 and 70000 becomes 65535.
  reader.SetFetchRows(0);
  EXPECT_EQ(reader.FetchRows(), 1);
  reader.SetFetchRows(70000);
  EXPECT_EQ(reader.FetchRows(), 65535);
}

// A script is never run a second time to count it: its total is unknown
// and the rows are read to their end.
TEST_F(DBReaderTest, ScriptKeepsItsVariablesAndIsNotRunAgainToCount) {
  StartWith(kNumbers);
  OpenReader("declare @limit int\nset @limit = 4\nselect n from Nums where n <= @limit order by n desc");
  // -1 marks an unknown total. The declare and set lines make the text a script.
  EXPECT_EQ(reader.TotalRows(), -1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"4", "3", "2", "1"}));
}

TEST_F(DBReaderTest, ScriptBatchesRunInOrderAndTheLastResultIsRead) {
  StartWith(kNumbers);
  // GO splits two batches. The insert runs first, then the count sees its row, and only the last
  // batch's result is exposed.
  OpenReader("insert into Log values ('a')\nGO\nselect count(*) as c from Log\n");
  EXPECT_EQ(reader.FieldName(0), "c");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));
}

TEST_F(DBReaderTest, UncountableTextRunsToItsEndWithUnknownTotal) {
  StartWith(kNumbers);
  TMemoryLogAppender memory;
  // The appender is attached only around Open, where the count is tried. The count wraps the text
  // as a subquery, which fails on an insert.
  GlobalLog().AddAppender(&memory);
  // Changes data, so it is never run a second time to count it.
  OpenReader("insert into Log values ('x')\nselect n from Nums where n > 7 order by n");
  GlobalLog().RemoveAppender(&memory);
  EXPECT_EQ(reader.TotalRows(), -1);
  EXPECT_NE(memory.GetText().find("count query error: select count(1) from (insert into Log"), std::string::npos);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"8", "9", "10"}));
  reader.Close();
  OpenReader("select count(*) from Log");
  // A single Log row proves the failed count did not run the insert a second time.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));  // the insert ran once
}

TEST_F(DBReaderTest, FailingStatementsAreLoggedAndTheScriptGoesOn) {
  StartWith(kNumbers);
  TMemoryLogAppender memory;
  TLog::GetLogger("cmdline").AddAppender(&memory);
  std::vector<std::string> handled;
  // The handler gets the failing batch's message once and the cmdline logger records the statement
  // text. The following batch still runs and provides the result.
  SetScriptErrorHandler([&](const std::string& message) { handled.push_back(message); });
  OpenReader("select * from Missing\nGO\nselect n from Nums where n = 2");
  SetScriptErrorHandler(nullptr);
  TLog::GetLogger("cmdline").RemoveAppender(&memory);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_NE(handled[0].find("Missing"), std::string::npos);
  EXPECT_NE(memory.GetText().find("Run sql error: select * from Missing"), std::string::npos);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"2"}));
}

TEST_F(DBReaderTest, FailingRowStatementFailsTheOpen) {
  StartWith(kNumbers);
  reader.SetConnection(&Connection);
  reader.SourceType = "Query";
  // The failing statement is the last batch, the one meant to give rows, so Open must throw rather
  // than return an empty result.
  reader.SQL = "insert into Log values ('y')\nGO\nselect * from Missing";
  try {
    reader.Open();
    FAIL() << "an empty result was taken for success";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Connection.Connected());
}

TEST_F(DBReaderTest, OpenFirstLimitsATableSample) {
  StartWith(kNumbers);
  reader.SetConnection(&Connection);
  reader.SourceType = "Table";
  reader.Schema = "dbo";
  reader.Table = "Nums";
  reader.SQL = "select * from [dbo].[Nums]";
  // For a Table source, OpenFirst rewrites the SQL with top N and TotalRows reports the sample
  // size. For a Query source the SQL is left as it is, and the total is the full 10.
  reader.OpenFirst(3);
  EXPECT_EQ(reader.SQL, "select top 3 * from [dbo].[Nums]");
  EXPECT_EQ(reader.TotalRows(), 3);
  EXPECT_EQ(Column(0).size(), 3u);
  reader.Close();
  // A query sample runs the query as it is.
  reader.SourceType = "Query";
  reader.SQL = "select n from Nums";
  reader.OpenFirst(3);
  EXPECT_EQ(reader.TotalRows(), 10);
}

TEST_F(DBReaderTest, OtherStatementsRunWhileAResultIsOpen) {
  StartWith(kNumbers);
  // With blocks of 2, the first result is still pending on the connection while the executor and a
  // second reader run. After one Next, the first reader still yields the 9 rows from n = 2 on.
  reader.SetFetchRows(2);
  OpenReader("select n from Nums order by n");
  reader.Next();
  TUniSqlExecutor executor(&Connection);
  EXPECT_TRUE(executor.Execute("insert into Log values ('during')"));
  TUniDBReader second;
  second.SetConnection(&Connection);
  second.SourceType = "Query";
  second.SQL = "select msg from Log";
  second.Open();
  ASSERT_TRUE(second.HasNext());
  EXPECT_EQ(second.Value(0), "during");
  second.Close();
  EXPECT_EQ(Column(0).size(), 9u);
}

TEST_F(DBReaderTest, DroppedConnectionEndsInAnErrorAndAClosedState) {
  // The server drops the link after 3 rows, and one-row blocks force a fetch per row. The failure
  // can therefore come from Open or from Next, and either must leave the connection marked down.
  StartWith(kNumbers, {"--drop-after-rows", "3"});
  reader.SetFetchRows(1);
  reader.SetConnection(&Connection);
  reader.SourceType = "Query";
  reader.SQL = "select n from Nums";
  bool failed = false;
  try {
    reader.Open();
    while (reader.HasNext()) reader.Next();
  } catch (const EDatabaseError& e) {
    failed = true;
    EXPECT_STRNE(e.what(), "");
  }
  EXPECT_TRUE(failed);
  EXPECT_FALSE(Connection.Connected());
}

TEST_F(DBReaderTest, SlowServerHitsTheQueryTimeoutWithoutHanging) {
  // Every packet of the server is held back longer than the statement may take.
  std::string config = Server.DataDir() + "/config.ini";
  // QueryTimeout=1 is the only short limit. The long ConnectTimeout keeps the failure at the
  // statement, not at the logon.
  test::WriteFileBytes(config, "[Connection]\r\nQueryTimeout=1\r\nConnectTimeout=30\r\n");
  LoadAppConfig(config);
  StartWith(kNumbers, {"--delay-per-packet", "2500"});
  auto start = std::chrono::steady_clock::now();
  reader.SetConnection(&Connection);
  reader.SourceType = "Query";
  reader.SQL = "select n from Nums";
  std::string error;
  try {
    reader.Open();
  } catch (const EDatabaseError& e) {
    error = e.what();
  }
  // "imeout" matches both "Timeout" and "timeout".
  EXPECT_NE(error.find("imeout"), std::string::npos) << error;
  LoadAppConfig(Server.DataDir() + "/missing.ini");
  // The 20-second bound shows the reader gave up on the timeout instead of waiting through every
  // delayed packet.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// ---- big results, read ahead by a thread of their own ----

const char* kBig =
    "CREATE TABLE Big(n int PRIMARY KEY, label nvarchar(20), memo nvarchar(max));"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 25000) "
    "INSERT INTO Big SELECT x, 'n' || x, CASE WHEN x % 7 = 0 THEN NULL ELSE 'memo ' || x || ' \xE2\x9C\x93' END FROM c;"
    "CREATE TABLE Log(msg nvarchar(50));";

// Reads every row left; each must be the next n, with its label and memo.
int ReadInOrder(TUniDBReader& reader, int from) {
  // n starts at from and rises by one per row. Every seventh memo is NULL and reads as empty.
  int n = from;
  for (; reader.HasNext(); reader.Next(), ++n) {
    EXPECT_EQ(reader.Value(0), std::to_string(n));
    EXPECT_EQ(reader.Value(1), "n" + std::to_string(n));
    EXPECT_EQ(reader.Value(2), n % 7 == 0 ? std::string() : "memo " + std::to_string(n) + " \xE2\x9C\x93");
    // Stops at the first failed check, so a misordered result reports one failure, not thousands.
    if (::testing::Test::HasFailure()) break;
  }
  // Returns the last n checked: reading 25000 rows from 1 ends the loop with n at 25001 and
  // returns 25000.
  return n - 1;
}

TEST_F(DBReaderTest, ABigResultReadAheadGivesEveryRowInOrderAndRunsTheRestOfItsScriptHere) {
  StartWith(kBig);
  std::vector<std::thread::id> handledOn;
  // Records the thread each script error is handled on.
  SetScriptErrorHandler([&](const std::string&) { handledOn.push_back(std::this_thread::get_id()); });
  // The big select is the first batch; the insert and the failing select follow it in the same
  // script.
  OpenReader("select n, label, memo from Big order by n\nGO\ninsert into Log values ('after')\nGO\nselect * from Missing");
  EXPECT_EQ(reader.FieldName(2), "memo");
  EXPECT_EQ(ReadInOrder(reader, 1), 25000);
  SetScriptErrorHandler(nullptr);
  // The statements after the result ran once, and their error was handled
  // on the reading caller's thread.
  ASSERT_EQ(handledOn.size(), 1u);
  EXPECT_EQ(handledOn[0], std::this_thread::get_id());
  reader.Close();
  OpenReader("select count(*) from Log");
  // One Log row proves the insert batch ran exactly once.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));
}

TEST_F(DBReaderTest, TheSampleThenTheRestOfABigResultComeFromOneRun) {
  StartWith(kBig);
  reader.SetConnection(&Connection);
  reader.SourceType = "Query";
  reader.SQL = "select n, label, memo from Big order by n";
  // The sample's first 10 rows are checked, then a fresh Open must give the full count and all
  // 25000 rows in order.
  reader.OpenFirst(10);
  // The sample takes its ten rows, as the source options do.
  for (int n = 1; n <= 10; ++n, reader.Next()) EXPECT_EQ(reader.Value(0), std::to_string(n));
  reader.Close();
  reader.Open();
  EXPECT_EQ(reader.TotalRows(), 25000);
  EXPECT_EQ(ReadInOrder(reader, 1), 25000);
}

TEST_F(DBReaderTest, ABigResultStoppedPartWayLeavesTheConnectionUsable) {
  StartWith(kBig);
  OpenReader("select n, label, memo from Big order by n");
  // 100 Next calls from row 1 land on row 101.
  for (int i = 0; i < 100; ++i) reader.Next();
  EXPECT_EQ(reader.Value(0), "101");
  reader.Close();
  OpenReader("select count(*) from Big");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"25000"}));
  reader.Close();
  // Abandoned (Stop) part-way: the statement is cancelled, not read to its end.
  OpenReader("select n, label, memo from Big order by n");
  for (int i = 0; i < 100; ++i) reader.Next();
  reader.Abandon();
  reader.Close();
  OpenReader("select count(*) from Log");
  // The count answering shows the cancelled statement left the connection usable. Log stays empty
  // because nothing in this test inserts into it.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0"}));
}

// Values larger than a block each travel alone, and the reading thread
// waits for the caller before it reads the next.
TEST_F(DBReaderTest, VeryLongValuesReadAheadArriveWhole) {
  // Each memo is n, a colon, then 400000 copies of a 4-byte text. The hex of 400000 zero bytes is
  // 400000 "00" pairs, and each pair is replaced.
  StartWith("CREATE TABLE Huge(n int, memo nvarchar(max));"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 6) "
            "INSERT INTO Huge SELECT x, x || ':' || replace(hex(zeroblob(400000)), '00', 'ab\xC3\xA9') FROM c;");
  // A script has no known length, so it is read ahead whatever its size.
  OpenReader("declare @unused int\nselect n, memo from Huge order by n");
  ASSERT_EQ(reader.TotalRows(), -1);
  int n = 0;
  for (; reader.HasNext(); reader.Next()) {
    ++n;
    const std::string_view memo = reader.Value(1);
    EXPECT_EQ(reader.Value(0), std::to_string(n));
    // For n = 3 the size is 1 + 1 + 1600000 = 1600002 bytes.
    EXPECT_EQ(memo.size(), std::to_string(n).size() + 1 + 400000 * 4) << n;
    EXPECT_EQ(memo.substr(0, 2 + std::to_string(n).size()), std::to_string(n) + ":a");
    EXPECT_EQ(memo.substr(memo.size() - 4), "ab\xC3\xA9");
  }
  EXPECT_EQ(n, 6);
}

TEST_F(DBReaderTest, ABigResultCutOffByTheServerFailsAfterTheRowsThatArrived) {
  // The server cuts the link after 15000 of the 25000 rows.
  StartWith(kBig, {"--drop-after-rows", "15000"});
  reader.SetConnection(&Connection);
  reader.SourceType = "Table";
  reader.SQL = "select n, label, memo from Big order by n";
  reader.Open();
  int last = 0;
  std::string error;
  try {
    last = ReadInOrder(reader, 1);
  } catch (const EDatabaseError& e) {
    error = e.what();
    // The row index at the failure, less one, counts the rows read before it.
    last = reader.Index() - 1;
  }
  // The read must end in an error, not in a short result that looks complete.
  EXPECT_FALSE(error.empty()) << "a cut-off result was taken for a whole one, " << last << " rows";
  EXPECT_GT(last, 0);
  EXPECT_LE(last, 15000);
  EXPECT_FALSE(Connection.Connected());
  reader.Close();
}

// A Table source is described as schema.table, or just the table without a schema, and a Query
// source by its SQL. The bad-row file sits under a Rowspill folder, named after the table
// lower-cased with "/" turned into "_", plus "_bad.csv".
TEST(DBReaderDesc, DescribesItsSource) {
  TUniDBReader r;
  r.SourceType = "Table";
  r.Schema = "dbo";
  r.Table = "Orders";
  EXPECT_EQ(r.GetDesc(), "From Table: dbo.Orders");
  r.Schema.clear();
  EXPECT_EQ(r.GetDesc(), "From Table: Orders");
  r.SourceType = "Query";
  r.SQL = "select 1";
  EXPECT_EQ(r.GetDesc(), "From Query: select 1");
  EXPECT_EQ(r.GetInfo(), "DataReader class TUniDBReader\r\n Desc: From Query: select 1");
  r.Table = "Orders";
  std::string bad = r.GetBadFileName();
  EXPECT_EQ(bad.substr(bad.size() - 24), "/Rowspill/orders_bad.csv");
  r.Table = "../sales/2019";
  bad = r.GetBadFileName();
  EXPECT_EQ(bad.substr(bad.size() - 31), "/Rowspill/.._sales_2019_bad.csv");
  // A query has no table: its file is "_bad.csv".
  r.Table.clear();
  bad = r.GetBadFileName();
  EXPECT_EQ(bad.substr(bad.size() - 18), "/Rowspill/_bad.csv");
}

}  // namespace
}  // namespace rowspill::test

namespace rowspill::test {
namespace {

// Rows read ahead for a table's export are handed out only for the very
// statement they were read for, in place of running it.
TEST_F(DBReaderTest, RowsReadAheadServeTheSameStatementOnly) {
  StartWith(kNumbers);
  const std::string sql = "select n, label from Nums order by n";
  // Item 0 is the running thread's own; helpers read from item 1 on.
  TPrefetchBoard board(8);
  TPrefetchBoard::SetForThisThread(&board);
  // Clears this thread's board when the test ends, even after an assertion returns early, so later
  // code on the thread does not find this board.
  struct TUninstall {
    ~TUninstall() { TPrefetchBoard::SetForThisThread(nullptr); }
  } uninstall;
  // Plays the helper. It takes the next free item, which must equal index, and fills a spool for
  // forSql with two rows, or with one row and an error. It then finishes the spool and hands it to
  // the board.
  const auto readAhead = [&](int index, const std::string& forSql, bool failAfterRow) {
    ASSERT_EQ(board.NextItem(4), index);
    auto spool = std::make_unique<TRowSpool>();
    spool->Sql = forSql;
    spool->Columns = {{"n", ftInteger}, {"label", ftWideString}};
    spool->TotalRows = 2;
    // Values the table does not hold show where the rows came from.
    spool->AddRow({"100", "kept"});
    if (failAfterRow) spool->AddError("Connection lost");
    else spool->AddRow({"200", ""});
    spool->Finish();
    board.Done(index, std::move(spool));
  };
  readAhead(1, sql, false);
  // Enter marks item 1 as the running statement's. The reader then takes the spool's rows instead
  // of the table's, as "kept" and "" show.
  board.Enter(1);
  OpenReader(sql, "Table");
  EXPECT_EQ(reader.TotalRows(), 2);
  EXPECT_EQ(reader.FieldName(1), "label");
  EXPECT_EQ(reader.FieldType(0), ftInteger);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"kept", ""}));
  reader.Close();
  board.Leave(1);

  // Read ahead for another text: the statement runs as always.
  readAhead(2, sql + " ", false);
  board.Enter(2);
  OpenReader(sql, "Table");
  EXPECT_EQ(reader.TotalRows(), 10);
  EXPECT_EQ(Column(1).front(), "n1");
  reader.Close();
  board.Leave(2);

  // A result that failed part-way fails where the next row would come.
  readAhead(3, sql, true);
  board.Enter(3);
  OpenReader(sql, "Table");
  // The first row comes from the spool, and the stored error is raised on the next Next.
  EXPECT_EQ(reader.Value(0), "100");
  EXPECT_THROW(reader.Next(), EDatabaseError);
}

}  // namespace
}  // namespace rowspill::test
