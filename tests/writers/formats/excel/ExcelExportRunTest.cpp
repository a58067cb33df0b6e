// Headless runs of the real program exporting to workbooks from the sample
// server through unixODBC and FreeTDS; the workbooks are judged by
// openpyxl, xlrd and LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"
#include "support/WorkbookOracle.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Values of every kind the reader gives a writer, NULLs included.
const char* const kItems = R"SQL(
CREATE TABLE Items(
  id int NOT NULL PRIMARY KEY,
  big bigint,
  price decimal(18,2),
  ratio float,
  name nvarchar(50),
  made datetime2(3),
  ok bit,
  raw varbinary(8),
  note nvarchar(-1)
);
INSERT INTO Items VALUES
 (1, 42, 12.50, 0.1, 'Zoë & <Co>', '2024-05-01 13:45:00.500', 1, X'0A0B', 'line1' || char(13) || char(10) || 'line2'),
 (2, 9007199254740993, 100.00, 1e20, '007', '1999-12-31 23:59:59.000', 0, NULL, NULL),
 (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '  spaced  ');
)SQL";

// Cells in the oracle's form: "s:" text, "n:" number, "" no cell. The header row is all text, one
// cell per Items column in table order.
const Rows kHeader = {{"s:id", "s:big", "s:price", "s:ratio", "s:name", "s:made", "s:ok", "s:raw", "s:note"}};
const Rows kItemRows = {
    {"n:1", "n:42", "n:12.5", "n:0.1", "s:Zo\xC3\xAB & <Co>", "s:2024-05-01 13:45:00.5", "s:True", "s:0A0B",
     "s:line1\r\nline2"},
    // 16 digits: kept as text so no digit is lost.
    {"n:2", "s:9007199254740993", "n:100", "n:1e+20", "s:007", "s:1999-12-31 23:59:59", "s:False"},
    {"n:3", "", "", "", "", "", "", "", "s:  spaced  "},
};

// Each test gets its own sample server loaded with Items and its own temporary work folder. Run
// starts the program in that folder, and session files, logs and outputs all go there.
class ExcelExportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The login must match the Username and Password that Session writes into every session file,
    // or the program could not connect.
    server_.AddLogin("demo", "demo");
    server_.ExecSqlite("Shop", "dbo", kItems);
    // Items is created before Start; other tests still add tables through ExecSqlite after Start
    // and before the program runs.
    server_.Start();
    work_ = dir_.Path();
    fs::create_directories(work_ / "home/data");
    fs::create_directories(work_ / "home/config");
  }

  // Writes a session file with CRLF line endings. `keys` lands in the [Unload] section ahead of
  // the keys every test shares, and [SourceDB] points at this server's port with the demo login in
  // plain text.
  fs::path Session(const std::string& name, const std::string& keys) {
    std::string text = "[Unload]\r\n" + keys +
                       "Encoding=UTF-8\r\nLoadRowsType=All\r\nErrorsToAllow=0\r\n"
                       "[SourceDB]\r\nServer=127.0.0.1\r\nPort=" +
                       std::to_string(server_.Port()) +
                       "\r\nAuthentication=SQL Server Authentication\r\nUsername=demo\r\nDatabase=Shop\r\n"
                       "PasswordEncrypted=0\r\nPassword=demo\r\n";
    fs::path p = work_ / name;
    WriteFileBytes(p.string(), text);
    return p;
  }

  // Builds the keys for exporting one table to one sheet. The destination is placed under the work
  // folder, so `file` may carry a subfolder, as "out/items.xlsx" does in the first test.
  std::string TableSession(const std::string& file, const std::string& saveType = "Replace",
                           const std::string& table = "Items", const std::string& sheet = "Items") {
    return "ConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Excel\r\nSourceSchema=dbo\r\n"
           "SourceTable=" + table + "\r\nDestFile=" +
           (work_ / file).string() + "\r\nSheetName=" + sheet + "\r\nSaveType=" + saveType + "\r\n";
  }

  // A table of `rows` numbered rows.
  void MakeMany(int rows) {
    // A recursive CTE counts i from 1 to `rows` and inserts n = i with label "label i". For
    // example, rows = 3 gives (1,'label 1'), (2,'label 2') and (3,'label 3').
    server_.ExecSqlite("Shop", "dbo",
                       "CREATE TABLE Many(n int, label nvarchar(40));"
                       "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                           std::to_string(rows) + ") INSERT INTO Many SELECT i, 'label ' || i FROM c;");
  }

  // Runs the program in the work folder; returns the log. `fileLimit`
  // bounds the size of every file it writes, as a full disk would.
  std::string Run(const fs::path& session, rlim_t fileLimit = 0) {
    ProgramOptions options;
    options.fileSizeLimit = fileLimit;
    // A zero exit status is expected even in tests where the item fails, so those failures are
    // judged from the log text and not from the status.
    EXPECT_EQ(WaitForProgram(StartProgram(ROWSPILL_PROGRAM, work_,
                                          {"session=" + session.string(), "logfile=" + (work_ / "run.log").string()},
                                          options)),
              0);
    return ReadFileBytes((work_ / "run.log").string());
  }

  SampleServer server_;
  TempDir dir_;
  fs::path work_;
};

Rows WithHeader(Rows rows) {
  // Prepends the single Items header row to a copy of `rows`.
  rows.insert(rows.begin(), kHeader[0]);
  return rows;
}

TEST_F(ExcelExportRun, TableToXlsxReadsBackTheSameInEveryReader) {
  // openpyxl is required. xlrd and LibreOffice are checked below only when present, so a machine
  // without them still runs the main comparison.
  if (std::string why = OracleMissing("openpyxl"); !why.empty()) GTEST_SKIP() << why;
  std::string log = Run(Session("items.uld", TableSession("out/items.xlsx")));
  EXPECT_NE(log.find("Total Convert Records: 3"), std::string::npos) << log;
  std::string file = (work_ / "out/items.xlsx").string();
  TOracleBook opx = ReadWithOpenpyxl(file);
  // Only one sheet is expected: the one named by the SheetName key.
  ASSERT_EQ(opx.size(), 1u) << log;
  EXPECT_EQ(opx[0].Name, "Items");
  EXPECT_EQ(CompareSheet(WithHeader(kItemRows), opx[0]), "");
  if (OracleMissing("xlrd").empty()) {
    EXPECT_EQ(CompareSheet(WithHeader(kItemRows), ReadWithXlrd(file).at(0)), "");
  }
  if (OracleMissing("libreoffice").empty()) {
    TOracleBook lo = ReadWithLibreOffice(file);
    ASSERT_NE(FindSheet(lo, "Items"), nullptr);
    EXPECT_EQ(CompareSheet(WithHeader(kItemRows), *FindSheet(lo, "Items")), "");
  }
}

TEST_F(ExcelExportRun, AppendRunAddsRowsBelowTheEarlierOnes) {
  if (std::string why = OracleMissing("openpyxl"); !why.empty()) GTEST_SKIP() << why;
  // The first run uses Replace and creates the workbook; its log is not checked.
  Run(Session("first.uld", TableSession("items.xlsx")));
  std::string log = Run(Session("again.uld", TableSession("items.xlsx", "Append")));
  EXPECT_NE(log.find("Total Convert Records: 3"), std::string::npos) << log;
  Rows twice = WithHeader(kItemRows);
  // The expected sheet has the header once, then the three records twice, because the append adds
  // no second header.
  twice.insert(twice.end(), kItemRows.begin(), kItemRows.end());
  EXPECT_EQ(CompareSheet(twice, ReadWithOpenpyxl((work_ / "items.xlsx").string()).at(0)), "");
  // The append run keeps the workbook it started from beside the new one as items.xlsx.bak.
  EXPECT_TRUE(fs::exists(work_ / "items.xlsx.bak"));
}

// A file in the way that is not a workbook: the item fails, says why, and
// the file is left as it was.
TEST_F(ExcelExportRun, NotAWorkbookFailsTheItemAndKeepsTheFile) {
  // No oracle is needed here: the checks read only the log and the file's bytes.
  WriteFileBytes((work_ / "items.xlsx").string(), "just text");
  std::string log = Run(Session("items.uld", TableSession("items.xlsx")));
  EXPECT_NE(log.find("Failed"), std::string::npos) << log;
  EXPECT_NE(log.find("is not an Excel 2007 workbook"), std::string::npos) << log;
  EXPECT_EQ(ReadFileBytes((work_ / "items.xlsx").string()), "just text");
}

// The edge case of the format: a full .xls sheet holds the header and
// 65,535 records, the rest go to "Data_2", which stands before "Data".
TEST_F(ExcelExportRun, SeventyThousandRecordsIntoXlsFillDataThenData2) {
  if (std::string why = OracleMissing("xlrd"); !why.empty()) GTEST_SKIP() << why;
  MakeMany(70000);
  std::string log = Run(Session("many.uld", TableSession("many.xls", "Replace", "Many", "Data")));
  EXPECT_NE(log.find("Total Convert Records: 70000"), std::string::npos) << log;
  TOracleBook book = ReadWithXlrd((work_ / "many.xls").string());
  ASSERT_EQ(book.size(), 2u) << log;
  EXPECT_EQ(book[0].Name, "Data_2");
  EXPECT_EQ(book[1].Name, "Data");
  // An .xls sheet holds 65,536 rows: the header plus records 1 to 65,535 in Data. Data_2 then
  // holds the header plus 70,000 - 65,535 = 4,465 records, which is 4,466 rows.
  ASSERT_EQ(book[1].Rows.size(), 65536u);
  ASSERT_EQ(book[0].Rows.size(), 4466u);
  EXPECT_EQ(book[1].Rows[0], (std::vector<std::string>{"s:n", "s:label"}));
  // xlrd reports every number as a float, hence "65535.0" for an int column.
  EXPECT_EQ(book[1].Rows[65535], (std::vector<std::string>{"n:65535.0", "s:label 65535"}));
  EXPECT_EQ(book[0].Rows[0], (std::vector<std::string>{"s:n", "s:label"}));
  EXPECT_EQ(book[0].Rows[1], (std::vector<std::string>{"n:65536.0", "s:label 65536"}));
  EXPECT_EQ(book[0].Rows[4465], (std::vector<std::string>{"n:70000.0", "s:label 70000"}));
}

// A disk that fills up part-way: the item fails with the system's reason
// and the earlier workbook stays exactly as it was.
TEST_F(ExcelExportRun, FullDiskFailsTheItemAndKeepsTheEarlierWorkbook) {
  // The 50,000 Many rows make the second export far larger than the 64 KiB bound below. The first
  // run writes the small Items workbook with no bound passed.
  MakeMany(50000);
  Run(Session("items.uld", TableSession("items.xlsx")));
  std::string before = ReadFileBytes((work_ / "items.xlsx").string());
  ASSERT_FALSE(before.empty());
  std::string log = Run(Session("many.uld", TableSession("items.xlsx", "Replace", "Many")), 64 * 1024);
  EXPECT_NE(log.find("Failed"), std::string::npos) << log;
  EXPECT_NE(log.find("File too large"), std::string::npos) << log;
  EXPECT_EQ(ReadFileBytes((work_ / "items.xlsx").string()), before);
  // After the failure, no file whose name contains ".partial" may remain anywhere in the work
  // folder.
  for (const auto& entry : fs::directory_iterator(work_))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

TEST_F(ExcelExportRun, EveryTableIntoItsOwnWorkbook) {
  if (std::string why = OracleMissing("openpyxl"); !why.empty()) GTEST_SKIP() << why;
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE Tags(tag nvarchar(20)); INSERT INTO Tags VALUES ('red'), ('blue');");
  // Each table in SelectedItems goes to DestFolder/<table>.xlsx, with one sheet named after the
  // table.
  std::string log =
      Run(Session("all.ula",
                  "ConvertType=TableSetToSelectFileSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                  "SourceSchema=dbo\r\nSelectedItems=Items,Tags\r\nDestFolder=" +
                      (work_ / "books").string() + "\r\nFileType=Xlsx (Excel 2007)\r\nRecordLimit=0\r\n"));
  EXPECT_NE(log.find("Succeeded 2 tables"), std::string::npos) << log;
  TOracleBook items = ReadWithOpenpyxl((work_ / "books/Items.xlsx").string());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, "Items");
  EXPECT_EQ(CompareSheet(WithHeader(kItemRows), items[0]), "");
  TOracleBook tags = ReadWithOpenpyxl((work_ / "books/Tags.xlsx").string());
  ASSERT_EQ(tags.size(), 1u);
  // Tags is the one-column table made just before the run; its header and two rows are all text.
  EXPECT_EQ(CompareSheet({{"s:tag"}, {"s:red"}, {"s:blue"}}, tags[0]), "");
}

}  // namespace
}  // namespace rowspill::test
