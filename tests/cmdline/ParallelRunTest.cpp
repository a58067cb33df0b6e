// Many-tables sessions run with several items at once, and similar tables
// into one file read coming tables ahead while the current one is written:
// the same files, the same log and the same exit status as a run of one
// item at a time, with one connection per worker.
#include <map>

#include "cmdline/CmdLineFixture.h"

namespace rowspill::test {
namespace {

class ParallelRun : public CmdLineRun {
 protected:
  void SetUp() override {
    CmdLineRun::SetUp();
    // Enough rows for several fetches and for reading ahead on a thread of
    // their own (10,000 and more), names that end up as the same file
    // name, an empty table and a table that is not there.
    std::string big = "CREATE TABLE Big(ID int, Name nvarchar(40)); INSERT INTO Big "
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                      "SELECT i, 'Zoë ' || i FROM n;";
    server_.ExecSqlite("Demo", "dbo",
                       big + "CREATE TABLE \"x/y\"(ID int); INSERT INTO \"x/y\" VALUES (1);"
                             "CREATE TABLE \"x_y\"(ID int); INSERT INTO \"x_y\" VALUES (2);"
                             "CREATE TABLE \"X:Y\"(ID int); INSERT INTO \"X:Y\" VALUES (3);"
                             "CREATE TABLE Empty(ID int);"
                             "CREATE TABLE SalesBig AS SELECT * FROM Sales2023 WHERE 0;"
                             "INSERT INTO SalesBig WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 12000) SELECT i, 'Region ' || i, i % 7, '2024-01-02', i, i * 1.5, i % 2, "
                             "'Zoë ' || i FROM n;"
                             "CREATE TABLE SalesEmpty AS SELECT * FROM Sales2023 WHERE 0;");
    server_.Stop();
    server_.Start({"--stats", (work_ / "stats").string()});
  }

  fs::path ManyTables(const std::string& destType, const std::string& as) {
    return SessionAs("all-tables.ula", as,
                     {{"SelectedItems=.*", "SelectedItems=Customers,x/y,Big,NoSuchTable,x_y,Products,Empty,X:Y,Orders"},
                      {"DestType=CsvSet", "DestType=" + destType},
                      {"DestFolder=.*", "DestFolder=out"}});
  }

  // Every file of the output folder by name.
  std::map<std::string, std::string> Outputs() {
    std::map<std::string, std::string> files;
    if (!fs::exists(work_ / "out")) return files;
    for (const auto& e : fs::directory_iterator(work_ / "out")) files[e.path().filename().string()] = ReadText(e.path());
    return files;
  }

  int Logins() {
    std::istringstream in(ReadText(work_ / "stats"));
    std::string key;
    int n = 0;
    while (in >> key >> n)
      if (key == "logins") return n;
    return 0;
  }

  struct TRun {
    int Status;
    std::map<std::string, std::string> Files;
    std::vector<std::string> Log;
    int Logins;
  };

  TRun RunWith(const fs::path& session, std::vector<std::string> extra) {
    fs::remove_all(work_ / "out");
    fs::remove(work_ / "run.log");
    const int before = Logins();
    std::vector<std::string> args = {"session=" + session.string(), "logfile=run.log", "exitcode=1"};
    args.insert(args.end(), extra.begin(), extra.end());
    TRun run;
    run.Status = Run(args);
    run.Files = Outputs();
    run.Log = LogLines(work_ / "run.log");
    run.Logins = Logins() - before;
    return run;
  }

  void Config(const std::string& text) { WriteFileBytes((work_ / "home/data/Rowspill/config.ini").string(), text); }
};

TEST_F(ParallelRun, SeveralWorkersWriteWhatOneWrites) {
  for (const char* destType : {"CsvSet", "JsonSet"}) {
    SCOPED_TRACE(destType);
    fs::path session = ManyTables(destType, std::string("many-") + destType + ".ula");
    const TRun one = RunWith(session, {});
    ASSERT_EQ(one.Logins, 1);
    // One item is missing: the run reports a failure either way.
    EXPECT_EQ(one.Status, 1);
    EXPECT_TRUE(HasLine(one.Log, "Succeeded 8 tables")) << ReadText(work_ / "run.log");
    EXPECT_EQ(one.Files.size(), 8u);

    for (const char* workers : {"2", "4", "9"}) {
      SCOPED_TRACE(workers);
      const TRun many = RunWith(session, {std::string("parallel=") + workers});
      EXPECT_EQ(many.Logins, std::min(std::stoi(workers), 9));
      EXPECT_EQ(many.Status, one.Status);
      EXPECT_EQ(many.Log, one.Log);
      EXPECT_EQ(many.Files, one.Files);
    }
  }
}

TEST_F(ParallelRun, ConfigSettingAndCommandLineKey) {
  fs::path session = ManyTables("CsvSet", "many.ula");
  fs::create_directories(work_ / "home/data/Rowspill");
  Config("[DBRead]\r\nParallel=3\r\n");
  EXPECT_EQ(RunWith(session, {}).Logins, 3);
  // The command line wins over the setting.
  EXPECT_EQ(RunWith(session, {"parallel=2"}).Logins, 2);

  // A value that is no worker count is said in the log; items run one at a
  // time.
  const TRun bad = RunWith(session, {"parallel=lots"});
  EXPECT_EQ(bad.Logins, 1);
  EXPECT_TRUE(HasLine(bad.Log, "[warn]\tparallel=lots is not a number from 1 to 32; the items run one at a time."))
      << ReadText(work_ / "run.log");
  Config("[DBRead]\r\nParallel=0\r\n");
  EXPECT_EQ(RunWith(session, {}).Logins, 1);
}

TEST_F(ParallelRun, SimilarTablesReadAheadWriteWhatOneWrites) {
  fs::path session = SessionAs(
      "sales-all-years.uls", "similar.uls",
      {{"SelectedItems=.*", "SelectedItems=Sales2023,SalesBig,NoSuchTable,Sales2024,SalesEmpty,Sales2023"},
       {"DestFile=.*", "DestFile=out/sales.tsv"}});
  const TRun one = RunWith(session, {});
  ASSERT_EQ(one.Logins, 1);
  EXPECT_EQ(one.Status, 1);
  ASSERT_EQ(one.Files.size(), 1u);
  EXPECT_GT(one.Files.begin()->second.size(), 12000u * 20);
  for (const char* workers : {"2", "3", "9"}) {
    SCOPED_TRACE(workers);
    const TRun many = RunWith(session, {std::string("parallel=") + workers});
    EXPECT_EQ(many.Logins, std::min(std::stoi(workers), 6));
    EXPECT_EQ(many.Status, one.Status);
    EXPECT_EQ(many.Log, one.Log);
    EXPECT_EQ(many.Files, one.Files);
  }
}

// A session of one table runs on its one connection whatever the setting
// says.
TEST_F(ParallelRun, OneTableRunsOnOneConnection) {
  fs::path session = Session("customers.uld");
  const TRun one = RunWith(session, {});
  const TRun many = RunWith(session, {"parallel=4"});
  EXPECT_EQ(one.Status, 0) << ReadText(work_ / "run.log");
  EXPECT_EQ(many.Logins, 1);
  EXPECT_EQ(many.Log, one.Log);
}

}  // namespace
}  // namespace rowspill::test
