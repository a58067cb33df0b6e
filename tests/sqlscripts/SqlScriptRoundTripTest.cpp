// SQL scripts exported by the real program from the sample server (through
// unixODBC + FreeTDS) and run on real databases: sqlite3, and PostgreSQL
// and MariaDB servers started on loopback for this suite. Each mode's script
// runs against a prepared target table, the table is read back and every
// value is compared with the source row.
//
// Rules the comparison follows (they are the writer's documented rules):
// line breaks inside text become one blank each; a NULL text arrives as
// empty text and is written as ''; a text equal to a column's NullIf is
// null; a date "1900-01-01 00:00:00" is null; binary values are written as
// their hexadecimal text; SQLite and the sample server keep 15 significant
// digits of a decimal (they store REAL). A datetimeoffset
// ("2024-05-01 13:45:00 +02:00") is detected as a date with an offset, which
// the script drops: the target gets the clock time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "sampleserver/OdbcClient.h"
#include "support/SampleServer.h"
#include "support/TargetDatabase.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// A column name that needs quoting in every dialect.
const std::string kOddColumn = "Odd; \"q\" [b";

const char* const kSourceSql = R"(
CREATE TABLE Awkward(ID int PRIMARY KEY, Txt nvarchar(100), Memo 'nvarchar(max)', Num int, Big bigint,
  Dec decimal(38,10), Mon money, Flt float, Dt datetime, Dd date, Dto datetimeoffset, Bin varbinary(16),
  Gid uniqueidentifier, Flag bit, "Odd; ""q"" [b" nvarchar(40));
INSERT INTO Awkward VALUES
 (1, 'O''Brien \ back\''slash', NULL, -2147483648, 9223372036854775807,
  CAST('1234567890123456789012345678.0123456789' AS BLOB), CAST('-922337203685477.5808' AS BLOB),
  3.141592653589793, '2024-05-01 13:45:00', '2024-02-29', '2024-05-01 13:45:00 +02:00', X'00FF27',
  '6F9619FF-8B86-D011-B42D-00C04FC964FF', 1, 'semi;colon'),
 (2, '''; drop table x; --', ':p_Memo_0 :p_Txt_0 tab' || char(9) || 'here', 0, -9223372036854775808,
  CAST('-0.0000000001' AS BLOB), 0, -1.5e-300, '1900-01-01 00:00:00', '1999-12-31',
  '2024-12-31 23:59:59 -05:00', X'27', '00000000-0000-0000-0000-000000000000', 0, '''; drop table x; --'),
 (3, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, ''),
 (4, '(.*)', 'x', 42, 1, 0, 12.5, 0.1, '2000-01-01 00:00:00', '2000-01-01', '2000-01-01 00:00:00 +00:00',
  X'', NULL, 1, NULL);
UPDATE Awkward SET Memo = char(128512) || ' Zo' || char(235) || ' ' || char(20013, 25991) || ' line1' ||
  char(13, 10) || 'line2' WHERE ID = 1;
CREATE TABLE Clock(ID int PRIMARY KEY, Tm time(7), Dt2 datetime2(7), Dto datetimeoffset(7));
INSERT INTO Clock VALUES
 (1, '13:45:07.1234567', '2024-02-09 13:45:07.1234', '2024-02-09 13:45:07.125 +02:00'),
 (2, '00:00:00.0000001', '1999-12-31 23:59:59.9999', '2000-01-01 00:00:00.625 -05:00');
)";

// How a column's values are compared.
enum class TKind { Text, Exact, Decimal, Double };

struct TColumn {
  std::string Name;
  TKind Kind;
};

const std::vector<TColumn> kColumns = {
    {"ID", TKind::Exact},     {"Txt", TKind::Text},     {"Memo", TKind::Text},      {"Num", TKind::Exact},
    {"Big", TKind::Exact},    {"Dec", TKind::Decimal},  {"Mon", TKind::Decimal},    {"Flt", TKind::Double},
    {"Dt", TKind::Exact},     {"Dd", TKind::Exact},     {"Dto", TKind::Exact},      {"Bin", TKind::Text},
    {"Gid", TKind::Text},     {"Flag", TKind::Text},    {kOddColumn, TKind::Text},
};

// The source rows as the target must hold them (rules above).
const TTextRows kExpected = {
    {"1", "O'Brien \\ back\\'slash", "\xF0\x9F\x98\x80 Zo\xC3\xAB \xE4\xB8\xAD\xE6\x96\x87 line1  line2", "-2147483648",
     "9223372036854775807", "1234567890123456789012345678.0123456789", "-922337203685477.5808", "3.141592653589793",
     "2024-05-01 13:45:00", "2024-02-29", "2024-05-01 13:45:00", "00FF27", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
     "True", "semi;colon"},
    {"2", "'; drop table x; --", ":p_Memo_0 :p_Txt_0 tab\there", "0", "-9223372036854775808", "-0.0000000001", "0",
     "-1.5e-300", kNull, "1999-12-31", "2024-12-31 23:59:59", "27", "00000000-0000-0000-0000-000000000000", "False",
     "'; drop table x; --"},
    {"3", "", "", kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, "", "", "", ""},
    {"4", kNull, "x", "42", "1", "0", "12.5", "0.1", "2000-01-01 00:00:00", "2000-01-01", "2000-01-01 00:00:00", "", "",
     "True", ""},
};

// "1.50" and "1.5", "0.0000" and "0" are the same decimal.
std::string CanonicalDecimal(std::string s) {
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

bool SameValue(TKind kind, const std::string& want, const std::string& got, bool decimalAsDouble) {
  if (want == kNull || got == kNull) return want == got;
  if (kind == TKind::Double || (kind == TKind::Decimal && decimalAsDouble))
    return std::strtod(want.c_str(), nullptr) == std::strtod(got.c_str(), nullptr);
  if (kind == TKind::Decimal) return CanonicalDecimal(want) == CanonicalDecimal(got);
  return want == got;
}

struct TTarget {
  const char* dbType;  // as the session names it
  std::string table;   // the target table name, unquoted
  std::string createSql;
  std::string quotedTable;
  std::vector<std::string> readExprs;
  bool decimalAsDouble = false;
  char idQuote = '"';
  // The insert of a few ID/Txt/Num rows, quoted for the target.
  std::string Insert(const std::string& columns, const std::string& values) const {
    std::string c = columns;
    for (char& ch : c)
      if (ch == '"') ch = idQuote;
    return "insert into " + quotedTable + " (" + c + ") values " + values;
  }
};

// The awkward destination table name: quotes, brackets, blanks, a semicolon.
const std::string kTable = "awk \"t\"]; x";

TTarget SqliteTarget_() {
  TTarget t;
  t.dbType = "SQLite";
  t.quotedTable = "\"awk \"\"t\"\"]; x\"";
  t.createSql = "create table " + t.quotedTable +
                " (\"ID\" integer primary key, \"Txt\" text, \"Memo\" text, \"Num\" integer, \"Big\" integer, "
                "\"Dec\" numeric, \"Mon\" numeric, \"Flt\" real, \"Dt\" text, \"Dd\" text, \"Dto\" text, \"Bin\" text, "
                "\"Gid\" text, \"Flag\" text, \"Odd; \"\"q\"\" [b\" text)";
  for (const auto& c : kColumns) {
    std::string q = "\"" + std::regex_replace(c.Name, std::regex("\""), "\"\"") + "\"";
    if (c.Kind == TKind::Decimal || c.Kind == TKind::Double) q = "case when " + q + " is null then null else printf('%!.17g'," + q + ") end";
    t.readExprs.push_back(q);
  }
  t.decimalAsDouble = true;
  return t;
}

TTarget PostgresTarget_() {
  TTarget t;
  t.dbType = "PostgreSQL";
  t.quotedTable = "\"awk \"\"t\"\"]; x\"";
  t.createSql = "create table " + t.quotedTable +
                " (\"ID\" int primary key, \"Txt\" text, \"Memo\" text, \"Num\" int, \"Big\" bigint, \"Dec\" numeric, "
                "\"Mon\" numeric, \"Flt\" double precision, \"Dt\" timestamp, \"Dd\" date, \"Dto\" timestamp, "
                "\"Bin\" text, \"Gid\" text, \"Flag\" text, \"Odd; \"\"q\"\" [b\" text)";
  for (const auto& c : kColumns) {
    std::string q = "\"" + std::regex_replace(c.Name, std::regex("\""), "\"\"") + "\"";
    if (c.Name == "Dt" || c.Name == "Dto") q = "to_char(" + q + ",'YYYY-MM-DD HH24:MI:SS')";
    t.readExprs.push_back(q + "::text");
  }
  return t;
}

TTarget MariaDbTarget_() {
  TTarget t;
  t.dbType = "MySQL";
  t.quotedTable = "`awk \"t\"]; x`";
  t.idQuote = '`';
  t.createSql = "create table " + t.quotedTable +
                " (`ID` int primary key, `Txt` text, `Memo` text, `Num` int, `Big` bigint, `Dec` decimal(38,10), "
                "`Mon` decimal(19,4), `Flt` double, `Dt` datetime, `Dd` date, `Dto` datetime, `Bin` text, "
                "`Gid` text, `Flag` text, `Odd; \"q\" [b` text) default charset utf8mb4";
  for (const auto& c : kColumns) {
    std::string q = "`" + c.Name + "`";
    if (c.Name == "Dt" || c.Name == "Dto") q = "date_format(" + q + ",'%Y-%m-%d %H:%i:%s')";
    t.readExprs.push_back(q);
  }
  return t;
}

// The sample server as the target of a SQL Server script: the script runs
// as one batch through unixODBC + FreeTDS, as a client tool would send it.
class SampleServerTarget : public TargetDatabase {
 public:
  explicit SampleServerTarget(const std::string& connectionString) : connection_(connectionString) {}
  bool Start() override { return true; }
  void Exec(const std::string& sql) override {
    try {
      connection_.Execute(sql);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string(e.what()) + " in: " + sql);
    }
  }
  void RunScript(const std::string& file) override { connection_.Execute(ReadFileBytes(file)); }
  TTextRows Query(const std::vector<std::string>& exprs, const std::string& from) override {
    std::string sql = "select ";
    for (size_t i = 0; i < exprs.size(); ++i) sql += (i ? "," : "") + exprs[i];
    TTextRows rows;
    for (const TRow& row : connection_.Query(sql + " from " + from)) {
      rows.emplace_back();
      for (const TCell& cell : row) rows.back().push_back(cell ? *cell : std::string(kNull));
    }
    return rows;
  }

 private:
  TOdbcConnection connection_;
};

TTarget SqlServerTarget_() {
  TTarget t;
  t.dbType = "SQL Server";
  t.quotedTable = "[awk \"t\"]]; x]";
  t.createSql = "create table " + t.quotedTable +
                " ([ID] int primary key, [Txt] nvarchar(100), [Memo] nvarchar(max), [Num] int, [Big] bigint, "
                "[Dec] decimal(38,10), [Mon] float /* money would overflow: the server stores REAL */, [Flt] float, [Dt] datetime, [Dd] date, [Dto] nvarchar(40), "
                "[Bin] nvarchar(40), [Gid] nvarchar(40), [Flag] nvarchar(10), [Odd; \"q\" [b] nvarchar(40))";
  for (const auto& c : kColumns) {
    std::string q = "[" + c.Name + "]";
    if (c.Name == "Dt") q = "convert(nvarchar(19), " + q + ", 120)";
    t.readExprs.push_back(q);
  }
  // The server keeps decimals in SQLite, 15 significant digits.
  t.decimalAsDouble = true;
  return t;
}

// Times, datetime2 and datetimeoffset values as the database layer writes
// them (fractions of one to seven digits, offsets): each column's layout is
// detected from the sample and the script converts the values on the
// target. The offset is dropped (the clock time is kept); MySQL and
// PostgreSQL keep six fraction digits, cut rather than rounded.
struct TClockTarget {
  const char* DbType;
  std::string CreateSql;
  std::vector<std::string> ReadExprs;
  TTextRows Expected;
  const char* Conversion;  // what the script calls for a detected column
};

class SqlScriptRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SampleServer();
    server_->ExecSqlite("Shop", "dbo", kSourceSql);
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    fs::create_directories(dir_.Path() / "home/data");
    fs::create_directories(dir_.Path() / "home/config");
  }

  // Exports the source table into a script with the real program.
  std::string Export(const std::string& dbType, const std::string& mode, const std::string& extraKeys = "",
                     const std::string& sourceTable = "Awkward", const std::string& destTable = kTable,
                     const std::string& fields = FieldsWithNullIf()) {
    const std::string script = dir_.File(dbType + "-" + mode + ".sql");
    const std::string session = dir_.File("export.uld");
    WriteFileBytes(session,
                   "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Sql\r\nMapColumns=0\r\n"
                   "SourceSchema=dbo\r\nSourceTable=" + sourceTable + "\r\nDestFile=" + script +
                       "\r\nEncoding=UTF-8\r\nDestDBType=" + dbType + "\r\nDestSchema=\r\nDestTable=" + destTable +
                       "\r\nDestMode=" + mode + "\r\nDestUpdateKey=ID\r\n"
                       "Fields=" + fields + "\r\nLoadRowsType=All\r\nErrorsToAllow=0\r\n" + extraKeys +
                       "\r\n[SourceDB]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server_->Port()) +
                       "\r\nAuthentication=SQL Server Authentication\r\nUsername=" + SampleServer::kUser +
                       "\r\nDatabase=Shop\r\nSavePassword=1\r\nPasswordEncrypted=0\r\nPassword=" +
                       SampleServer::kPassword + "\r\nDBType=MsSql\r\n");
    const std::string log = dir_.File("run.log");
    EXPECT_EQ(RunRowspill({"session=" + session, "logfile=" + log}), 0);
    EXPECT_TRUE(fs::exists(script)) << ReadFileBytes(log);
    return script;
  }

  // The clock table into a plain-named target table, for one target.
  std::string ExportClock(const std::string& dbType) {
    return Export(dbType, "Insert", "", "Clock", "clock", "ID###|Tm###|Dt2###|Dto###");
  }

  void ClockRoundTrip(TargetDatabase& db, const TClockTarget& t) {
    db.Exec(t.CreateSql);
    const std::string script = ExportClock(t.DbType);
    const std::string text = ReadFileBytes(script);
    if (t.Conversion != nullptr) {
      // One conversion per date column and row: every column was detected.
      size_t calls = 0;
      for (size_t at = text.find(t.Conversion); at != std::string::npos; at = text.find(t.Conversion, at + 1)) ++calls;
      EXPECT_EQ(calls, 6u) << text;
    }
    ASSERT_NO_THROW(db.RunScript(script)) << text;
    EXPECT_EQ(db.Query(t.ReadExprs, "clock order by 1"), t.Expected) << text;
  }

  // Every column, with a NullIf on Txt that is full of pattern characters.
  static std::string FieldsWithNullIf() {
    std::string f;
    for (const auto& c : kColumns) {
      if (!f.empty()) f += "|";
      f += c.Name + "###" + (c.Name == "Txt" ? "(.*)" : "");
    }
    return f;
  }

  int RunRowspill(const std::vector<std::string>& args) {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir_.Path() / "home/data").string(),
                                    "XDG_CONFIG_HOME=" + (dir_.Path() / "home/config").string(),
                                    "HOME=" + (dir_.Path() / "home").string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = ROWSPILL_PROGRAM;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{prog.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string cwd = dir_.Path().string();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(127);
      execve(prog.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Prepares the target table for the mode, runs the mode's script and
  // compares the table with the source.
  void RoundTrip(TargetDatabase& db, const TTarget& t) {
    const std::string q = t.quotedTable;
    for (const std::string mode : {"Insert", "Update", "Upsert", "Replace"}) {
      SCOPED_TRACE(std::string(t.dbType) + " " + mode);
      db.Exec("drop table if exists " + q);
      db.Exec(t.createSql);
      // Rows the script must overwrite, keep out of the way, or delete.
      if (mode == "Update") db.Exec(t.Insert("\"ID\",\"Txt\"", "(1,'old'),(2,'old'),(3,'old'),(4,'old')"));
      if (mode == "Upsert") db.Exec(t.Insert("\"ID\",\"Txt\",\"Num\"", "(1,'old',7),(3,'old',7)"));
      if (mode == "Replace") db.Exec(t.Insert("\"ID\",\"Txt\"", "(1,'old'),(99,'stale')"));
      const std::string script = Export(t.dbType, mode);
      ASSERT_NO_THROW(db.RunScript(script)) << ReadFileBytes(script);
      const TTextRows got = db.Query(t.readExprs, q + " order by 1");
      ASSERT_EQ(got.size(), kExpected.size()) << ReadFileBytes(script);
      for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), kColumns.size());
        for (size_t c = 0; c < kColumns.size(); ++c)
          EXPECT_TRUE(SameValue(kColumns[c].Kind, kExpected[r][c], got[r][c], t.decimalAsDouble))
              << "row " << r + 1 << " column " << kColumns[c].Name << ": want [" << kExpected[r][c] << "] got ["
              << got[r][c] << "]";
      }
      // Nothing else ran: the statement-like texts stayed values.
      EXPECT_EQ(db.Query({"count(*)"}, q).at(0).at(0), "4");
    }
  }

  static SampleServer* server_;
  TempDir dir_;
};

SampleServer* SqlScriptRoundTrip::server_ = nullptr;

TEST_F(SqlScriptRoundTrip, SqliteGetsBackEveryValueInEveryMode) {
  test::SqliteTarget db;
  if (!db.Start()) GTEST_SKIP() << db.Why();
  RoundTrip(db, SqliteTarget_());
}

TEST_F(SqlScriptRoundTrip, PostgresGetsBackEveryValueInEveryMode) {
  test::PostgresTarget db;
  if (!db.Start()) GTEST_SKIP() << db.Why();
  RoundTrip(db, PostgresTarget_());
}

TEST_F(SqlScriptRoundTrip, SampleServerRunsTheSqlServerScriptOfEveryMode) {
  SampleServerTarget db(server_->OdbcConnectionString("Shop"));
  RoundTrip(db, SqlServerTarget_());
}

TEST_F(SqlScriptRoundTrip, MariaDbGetsBackEveryValueInEveryMode) {
  test::MariaDbTarget db;
  if (!db.Start()) GTEST_SKIP() << db.Why();
  RoundTrip(db, MariaDbTarget_());
}

TEST_F(SqlScriptRoundTrip, SqliteGetsClockValuesAsDetectedDates) {
  test::SqliteTarget db;
  if (!db.Start()) GTEST_SKIP() << db.Why();
  ClockRoundTrip(db,
                 {"SQLite", "create table clock (ID integer primary key, Tm text, Dt2 text, Dto text)",
                  {"ID", "Tm", "Dt2", "Dto"},
                  {{"1", "13:45:07.1234567", "2024-02-09 13:45:07.1234", "2024-02-09 13:45:07.125"},
                   {"2", "00:00:00.0000001", "1999-12-31 23:59:59.9999", "2000-01-01 00:00:00.625"}},
                  nullptr});
}

TEST_F(SqlScriptRoundTrip, PostgresGetsClockValuesAsDetectedDates) {
  test::PostgresTarget db;
  if (!db.Start()) GTEST_SKIP() << db.Why();
  ClockRoundTrip(db,
                 {"PostgreSQL",
                  "create table clock (\"ID\" int primary key, \"Tm\" time, \"Dt2\" timestamp, \"Dto\" timestamp)",
                  {"\"ID\"::text", "\"Tm\"::text", "\"Dt2\"::text", "\"Dto\"::text"},
                  {{"1", "13:45:07.123456", "2024-02-09 13:45:07.1234", "2024-02-09 13:45:07.125"},
                   {"2", "00:00:00", "1999-12-31 23:59:59.9999", "2000-01-01 00:00:00.625"}},
                  "to_timestamp("});
}

TEST_F(SqlScriptRoundTrip, MariaDbGetsClockValuesAsDetectedDates) {
  test::MariaDbTarget db;
  if (!db.Start()) GTEST_SKIP() << db.Why();
  ClockRoundTrip(db,
                 {"MySQL", "create table clock (`ID` int primary key, `Tm` time(6), `Dt2` datetime(6), `Dto` datetime(6))",
                  {"`ID`", "`Tm`", "`Dt2`", "`Dto`"},
                  {{"1", "13:45:07.123456", "2024-02-09 13:45:07.123400", "2024-02-09 13:45:07.125000"},
                   {"2", "00:00:00.000000", "1999-12-31 23:59:59.999900", "2000-01-01 00:00:00.625000"}},
                  "str_to_date("});
}

}  // namespace
}  // namespace rowspill::test
