// Headless runs of the real program against the sample server through the
// FreeTDS ODBC driver, with data, faults and session files chosen to catch
// lost rows, runs reported as a success over a failure, and runs that fail
// although nothing is wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) { return fs::exists(p) ? ReadFileBytes(p.string()) : std::string(); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run whose log reports no failure and no error.
bool Clean(const std::string& log) { return !Contains(log, "Failed") && !Contains(log, "[error]"); }

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// "1,2,...,n" as CSV data lines (one number per line, CR LF).
std::string NumberLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::to_string(i) + "\r\n";
  return s;
}

// SQLite rows (1), (2), ... (n) for an INSERT.
std::string SqliteValues(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? ",(" : "(") + std::to_string(i) + ")";
  return s;
}

class NoSilentLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_.Path();
    fs::create_directories(work_ / "home/data/Rowspill");
    fs::create_directories(work_ / "home/config");
    fs::create_directories(work_ / "home/docs");
  }

  void Start(const std::vector<std::string>& args = {}) { server_.Start(args); }

  // Settings of config.ini ("Section", "Key=Value" lines).
  void Config(const std::string& text) {
    WriteFileBytes((work_ / "home/data/Rowspill/config.ini").string(), text);
  }

  // A session file with the given [Unload] lines and a [SourceDB] section
  // that logs on to the sample server (clear-text password).
  fs::path Session(const std::string& name, const std::string& unload, const std::string& database = "Shop",
                   const std::string& user = SampleServer::kUser,
                   const std::string& password = SampleServer::kPassword) {
    std::string text = "[Unload]\r\n" + unload + "\r\n[SourceDB]\r\nServer=127.0.0.1\r\nPort=" +
                       std::to_string(server_.Port()) +
                       "\r\nAuthentication=SQL Server Authentication\r\nUsername=" + user + "\r\nDatabase=" +
                       database + "\r\nSavePassword=1\r\nPasswordEncrypted=0\r\nPassword=" + password +
                       "\r\nUseUnicode=1\r\nUseSSH=0\r\nDBType=MsSql\r\n";
    fs::path p = work_ / name;
    WriteFileBytes(p.string(), text);
    return p;
  }

  // [Unload] lines of a query exported to out.csv (text quoted, numbers not).
  static std::string QueryCsv(const std::string& sql, const std::string& extra = "") {
    return "ConvertType=QueryToSelectFile\r\nSourceType=Query\r\nDestType=Csv\r\nSql=" + sql +
           "\r\nDestFile=out.csv\r\nEncoding=UTF-8\r\nDestDelimiter=,\r\nDestQuotedBy=\"\r\n"
           "DestQuotedNumber=0\r\nDestHeader=-1\r\nFileType=csv\r\nErrorsToAllow=0\r\n" +
           extra;
  }

  static std::string TableCsv(const std::string& table, const std::string& extra = "") {
    return "ConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Csv\r\nSourceSchema=dbo\r\n"
           "SourceTable=" +
           table +
           "\r\nDestFile=out.csv\r\nEncoding=UTF-8\r\nDestDelimiter=,\r\nDestQuotedBy=\"\r\n"
           "DestQuotedNumber=0\r\nDestHeader=-1\r\nFileType=csv\r\nErrorsToAllow=0\r\n" +
           extra;
  }

  // Runs the program in the work folder with a sandboxed home; `env`
  // overrides (an empty value unsets). Returns its exit status.
  int Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(127);
      setenv("HOME", (work_ / "home").c_str(), 1);
      setenv("XDG_DATA_HOME", (work_ / "home/data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (work_ / "home/config").c_str(), 1);
      setenv("XDG_DOCUMENTS_DIR", (work_ / "home/docs").c_str(), 1);
      unsetenv("DISPLAY");
      for (const auto& [k, v] : env) {
        if (v.empty())
          unsetenv(k.c_str());
        else
          setenv(k.c_str(), v.c_str(), 1);
      }
      std::vector<std::string> copy = args;
      std::string prog = ROWSPILL_PROGRAM;
      std::vector<char*> argv{prog.data()};
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs one session; returns the log text.
  std::string RunSession(const fs::path& session, const std::map<std::string, std::string>& env = {}) {
    fs::remove(work_ / "run.log");
    EXPECT_EQ(Run({"session=" + session.string(), "logfile=run.log"}, env), 0);
    return ReadText(work_ / "run.log");
  }

  std::string Output(const std::string& name = "out.csv") { return ReadText(work_ / name); }

  SampleServer server_;
  TempDir dir_;
  fs::path work_;
};

// A conversion error part-way through the result, with rows fetched in
// blocks (the driver hands the rows before the error out with a warning
// status) and one at a time.
TEST_F(NoSilentLoss, ServerErrorMidResultFailsTheItem) {
  // Row 30 holds text in an int column: the server fails the result there.
  server_.ExecSqlite("Shop", "dbo",
                     "CREATE TABLE T(ID int, V int); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                     "WHERE i < 100) INSERT INTO T SELECT i, CASE WHEN i = 30 THEN 'abc' ELSE i END FROM n;");
  Start();
  for (const char* readBuffer : {"50", "7", "1"}) {
    SCOPED_TRACE(readBuffer);
    Config(std::string("[DBRead]\r\nReadBuffer=") + readBuffer + "\r\n");
    fs::remove(work_ / "out.csv");
    std::string log = RunSession(Session("t.uld", TableCsv("T")));
    EXPECT_TRUE(Contains(log, "Conversion failed when converting the varchar value 'abc'")) << log;
    EXPECT_TRUE(Contains(log, "Failed")) << log;
  }
}

// A failing statement after the row-returning one is reported with the
// script's "Run sql error" line and the rows are all written, whether or
// not the row count is a multiple of the fetch size.
TEST_F(NoSilentLoss, FailingStatementAfterTheRowsIsReportedAtAnyRowCount) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE T50(ID int); INSERT INTO T50 VALUES " + SqliteValues(50) +
                                        "; CREATE TABLE T37(ID int); INSERT INTO T37 VALUES " + SqliteValues(37) + ";");
  Start();
  for (int rows : {50, 37}) {
    SCOPED_TRACE(rows);
    const std::string table = "T" + std::to_string(rows);
    std::string log = RunSession(
        Session("q.ulq", QueryCsv("select ID from dbo." + table + " order by ID; select * from dbo.NoSuchTable")));
    EXPECT_EQ(Output(), "\"ID\"\r\n" + NumberLines(1, rows));
    EXPECT_EQ(CountOf(log, "Run sql error: "), 1u) << log;
    EXPECT_TRUE(Contains(log, "NoSuchTable")) << log;
  }
}

// Long text over 64 KiB holding a NUL character and characters of several
// bytes comes out whole.
TEST_F(NoSilentLoss, LongTextWithNulKeepsEveryCharacter) {
  server_.ExecSqlite("Shop", "dbo",
                     "CREATE TABLE L(ID int, Body nvarchar(-1)); INSERT INTO L VALUES (1, 'head' || char(0) || "
                     "replace(printf('%.*c', 70000, 'x'), 'x', 'xé') || 'tail');");
  Start();
  std::string log = RunSession(Session("l.ulq", QueryCsv("select Body from dbo.L")));
  std::string body = "head";
  body += '\0';
  for (int i = 0; i < 70000; ++i) body += "xé";
  body += "tail";
  std::string out = Output();
  EXPECT_EQ(out.size(), std::string("\"Body\"\r\n\"" + body + "\"\r\n").size()) << log;
  EXPECT_TRUE(out == "\"Body\"\r\n\"" + body + "\"\r\n") << "the long value differs";
  EXPECT_TRUE(Clean(log)) << log;
}

// The query text runs once per export: a statement that changes data runs
// once, objects it makes do not clash with a second run, and the header,
// the column types and the values all come from the same result.
TEST_F(NoSilentLoss, QueryTextRunsOncePerExport) {
  server_.ExecSqlite("Shop", "dbo",
                     "CREATE TABLE Runs(Note nvarchar(20)); CREATE TABLE P(ID int, Name nvarchar(20)); "
                     "INSERT INTO P VALUES (1, 'Anna'), (2, 'Ben');");
  Start();
  // A data-changing statement before the rows.
  std::string log =
      RunSession(Session("a.ulq", QueryCsv("insert into dbo.Runs values ('ran'); select ID, Name from dbo.P order by ID")));
  EXPECT_EQ(Output(), "\"ID\",\"Name\"\r\n1,\"Anna\"\r\n2,\"Ben\"\r\n") << log;
  EXPECT_EQ(server_.QuerySqlite("Shop", "dbo", "select count(*) from Runs"), "1") << log;

  // A temporary table made by the text itself.
  log = RunSession(Session("b.ulq", QueryCsv("create table #t(ID int, Name nvarchar(20)); insert into #t select ID, Name from dbo.P; "
                                          "select Name from #t order by ID")));
  EXPECT_EQ(Output(), "\"Name\"\r\n\"Anna\"\r\n\"Ben\"\r\n") << log;
  EXPECT_TRUE(Clean(log)) << log;

  // Batches split by GO: one result gives the header, the types (text
  // quoted, numbers not) and the values.
  log = RunSession(
      Session("c.ulq", QueryCsv("select Name from dbo.P order by ID{<br>}GO{<br>}select ID from dbo.P order by ID")));
  EXPECT_EQ(Output(), "\"Name\"\r\n\"Anna\"\r\n\"Ben\"\r\n") << log;
}

// Result sets after the exported one are passed over, and the log says so
// with their numbers.
TEST_F(NoSilentLoss, FurtherResultSetsAreLoggedAsNotExported) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int); INSERT INTO P VALUES (1), (2);");
  Start();
  std::string log = RunSession(Session(
      "r.ulq", QueryCsv("select ID as A from dbo.P order by ID; select 2 as B{<br>}GO{<br>}select 3 as C")));
  EXPECT_EQ(Output(), "\"A\"\r\n1\r\n2\r\n") << log;
  EXPECT_TRUE(Contains(log, "result sets not exported: 2, 3")) << log;
}

// A home folder that cannot be used (a job run as a system user) does not
// fail an export that refuses no record.
TEST_F(NoSilentLoss, UnusableDocumentsFolderDoesNotFailTheExport) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int); INSERT INTO P VALUES (1), (2);");
  Start();
  WriteFileBytes((work_ / "notafolder").string(), "");
  const std::string nowhere = (work_ / "notafolder/home").string();
  std::string log = RunSession(Session("p.uld", TableCsv("P")),
                               {{"HOME", nowhere}, {"XDG_DOCUMENTS_DIR", nowhere + "/Documents"}});
  EXPECT_EQ(Output(), "\"ID\"\r\n1\r\n2\r\n") << log;
  EXPECT_TRUE(Clean(log)) << log;
}

// Logons with characters the connection string treats specially, in the
// password, the user name and the database name.
TEST_F(NoSilentLoss, LogonValuesWithBracesAndSeparators) {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  struct Case {
    std::string user, password, database;
  };
  const std::vector<Case> cases = {
      {"u1", "a}b", "Shop"},        {"u2", "}", "Shop"},         {"u3", "{x}", "Shop"},
      {"u4", "p;w=d}{", "Shop"},    {"u5", "x" + printable + "x", "Shop"},
      {"u}6", "pw", "Shop"},        {"u7", "pw", "Sh}op"},       {"u8", "}}", "Shop"},
  };
  for (const auto& c : cases) {
    server_.AddLogin(c.user, c.password);
    server_.ExecSqlite(c.database, "dbo", "CREATE TABLE IF NOT EXISTS P(ID int); DELETE FROM P; INSERT INTO P VALUES (7);");
  }
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + " / " + c.password + " / " + c.database);
    fs::remove(work_ / "out.csv");
    fs::remove(work_ / "run.log");
    ASSERT_EQ(Run({"session=" + Session("p.uld", TableCsv("P"), c.database).string(), "logfile=run.log",
                   "mssql_server=127.0.0.1", "mssql_port=" + std::to_string(server_.Port()),
                   "mssql_database=" + c.database, "mssql_username=" + c.user, "mssql_password=" + c.password,
                   "mssql_auth=server"}),
              0);
    EXPECT_EQ(Output(), "\"ID\"\r\n7\r\n") << ReadText(work_ / "run.log");
  }
}

// A password longer than a logon can carry is refused with a clear message.
TEST_F(NoSilentLoss, OverlongPasswordIsRefusedClearly) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int);");
  Start();
  std::string log = RunSession(Session("p.uld", TableCsv("P"), "Shop", SampleServer::kUser, std::string(200, 'p')));
  EXPECT_TRUE(Contains(log, "The password is longer than the 128 characters a SQL Server logon accepts")) << log;
  EXPECT_FALSE(fs::exists(work_ / "out.csv"));
}

// A table whose name holds brackets is read as that table, never as the
// name inside the brackets.
TEST_F(NoSilentLoss, TableNameWithBracketsIsQuoted) {
  server_.ExecSqlite("Shop", "dbo",
                     "CREATE TABLE br(ID int); INSERT INTO br VALUES (1); CREATE TABLE \"[br]\"(ID int); "
                     "INSERT INTO \"[br]\" VALUES (2);");
  Start();
  std::string log = RunSession(Session("b.uld", TableCsv("[br]")));
  EXPECT_EQ(Output(), "\"ID\"\r\n2\r\n") << log;
}

// Result columns without a name or with a repeated name get names of their
// own, so every record finds its column.
TEST_F(NoSilentLoss, UnnamedAndRepeatedColumnsExport) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int, Name nvarchar(9)); INSERT INTO P VALUES (1, 'a'), (2, 'b');");
  Start();
  std::string log = RunSession(Session("u.ulq", QueryCsv("select ID, Name, ID, Name from dbo.P order by ID")));
  EXPECT_EQ(Output(), "\"ID\",\"Name\",\"ID_3\",\"Name_4\"\r\n1,\"a\",1,\"a\"\r\n2,\"b\",2,\"b\"\r\n") << log;
  EXPECT_TRUE(Clean(log)) << log;
}

// Older many-tables session files keep their tables under other keys; the
// tables chosen and the items run always agree.
TEST_F(NoSilentLoss, OlderTableListKeysExportEveryTable) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE A(ID int); INSERT INTO A VALUES (1); "
                                    "CREATE TABLE B(ID int); INSERT INTO B VALUES (2);");
  Start();
  for (const char* keys : {"SelectedTables=A,B", "TableMaps=True#A|False#C|1#B", "Tables=A,B", "Collections=A,B"}) {
    SCOPED_TRACE(keys);
    fs::remove_all(work_ / "all");
    std::string log = RunSession(Session(
        "all.ula", std::string("ConvertType=TableSetToSelectFileSet\r\nSourceType=TableSet\r\nDestType=CsvSet\r\n"
                               "SourceSchema=dbo\r\n") +
                       keys +
                       "\r\nDestFolder=all\r\nEncoding=UTF-8\r\nDestDelimiter=,\r\nDestQuotedBy=\"\r\n"
                       "DestQuotedNumber=0\r\nDestHeader=-1\r\nFileType=csv\r\nErrorsToAllow=0\r\n"));
    EXPECT_EQ(Output("all/A.csv"), "\"ID\"\r\n1\r\n") << log;
    EXPECT_EQ(Output("all/B.csv"), "\"ID\"\r\n2\r\n") << log;
    EXPECT_TRUE(Contains(log, "Succeeded 2 tables")) << log;
  }
}

// The time separator of config.ini is the one of the log's time stamps.
TEST_F(NoSilentLoss, TimeSeparatorShapesLogTimeStamps) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int);");
  Start();
  Config("[Platform]\r\nTimeSeparator=.\r\n");
  std::string log = RunSession(Session("p.uld", TableCsv("P")));
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.\d{3}\] )"))) << log;
  EXPECT_FALSE(std::regex_search(log, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:)"))) << log;
}

// A server that stops sending part-way through a result fails the item
// once the stall limit has passed, instead of waiting for ever.
TEST_F(NoSilentLoss, StalledResultFailsTheItem) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int); INSERT INTO P VALUES " + SqliteValues(500) + ";");
  Start({"--stall-after-rows", "120"});
  Config("[Connection]\r\nStallTimeout=2\r\n");
  std::string log = RunSession(Session("p.uld", TableCsv("P")));
  EXPECT_TRUE(Contains(log, "The server sent no data for 2 seconds")) << log;
  EXPECT_TRUE(Contains(log, "Failed")) << log;
}

// The README's example of running an SQL script runs the script.
TEST_F(NoSilentLoss, ReadmeScriptExampleRunsTheScript) {
  server_.ExecSqlite("Shop", "dbo", "CREATE TABLE P(ID int);");
  Start();
  const std::string readme = ReadText(fs::path(ROWSPILL_SOURCE_DIR) / "README.md");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(readme, m, std::regex(R"(\nrowspill (source_sql=cleanup\.sql[^\n]*))")));
  std::vector<std::string> args;
  std::istringstream words(m[1].str());
  for (std::string w; words >> w;) {
    // The example's logon, pointed at the sample server.
    w = std::regex_replace(w, std::regex("^mssql_server=.*"), "mssql_server=127.0.0.1");
    w = std::regex_replace(w, std::regex("^mssql_database=.*"), "mssql_database=Shop");
    w = std::regex_replace(w, std::regex("^mssql_username=.*"), std::string("mssql_username=") + SampleServer::kUser);
    w = std::regex_replace(w, std::regex("^mssql_password=.*"), std::string("mssql_password=") + SampleServer::kPassword);
    args.push_back(w);
  }
  args.push_back("mssql_port=" + std::to_string(server_.Port()));
  WriteFileBytes((work_ / "cleanup.sql").string(), "insert into dbo.P values (5)\r\n");
  WriteFileBytes((work_ / "orders.uld").string(), ReadText(Session("x.uld", TableCsv("P"))));
  ASSERT_EQ(Run(args), 0);
  EXPECT_EQ(server_.QuerySqlite("Shop", "dbo", "select count(*) from P where ID = 5"), "1")
      << ReadText(work_ / "run.log");
}

}  // namespace
}  // namespace rowspill::test
