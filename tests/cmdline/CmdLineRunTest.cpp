// Headless runs of the real program against the sample server through the
// FreeTDS ODBC driver: the example sessions, and the command-line rules.
#include "cmdline/CmdLineFixture.h"

namespace rowspill::test {
namespace {

TEST_F(CmdLineRun, TableSessionExportsCsvByteExact) {
  fs::path s = Session("customers.uld");
  // Run's status must be 0 before any file is compared. Run gives -1 when the program dies of a
  // signal and -2 when it runs past the fixture's 120-second timeout, so either of those stops the
  // test here. The log is then checked for an info line naming the session path, found after
  // LogLines strips the time stamps.
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (work_ / "run.log").string()}), 0);
  ExpectSameAsExpected(work_ / "output/customers.csv", "customers.csv");
  auto log = LogLines(work_ / "run.log");
  EXPECT_TRUE(HasLine(log, "[info]\t" + s.string())) << ReadText(work_ / "run.log");
}

TEST_F(CmdLineRun, TableSessionExportsSqlScriptByteExact) {
  fs::path s = Session("customers-sql.uld");
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (work_ / "run.log").string()}), 0);
  ExpectSameAsExpected(work_ / "output/customers.sql", "customers.sql");
}

TEST_F(CmdLineRun, QuerySessionExportsTextByteExact) {
  fs::path s = Session("big-orders.ulq");
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (work_ / "run.log").string()}), 0);
  ExpectSameAsExpected(work_ / "output/big-orders.txt", "big-orders.txt");
}

TEST_F(CmdLineRun, SimilarTablesGoIntoOneFile) {
  fs::path s = Session("sales-all-years.uls");
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (work_ / "run.log").string()}), 0);
  ExpectSameAsExpected(work_ / "output/sales-all-years.tsv", "sales-all-years.tsv");
}

TEST_F(CmdLineRun, AllTablesGoIntoAFolder) {
  fs::path s = Session("all-tables.ula");
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (work_ / "run.log").string()}), 0);
  // Each of the five tables must land in its own file under output/all-tables. Each file is
  // compared with the expected file of the same name under expected/all-tables.
  for (const char* t : {"Customers", "Products", "Orders", "Sales2023", "Sales2024"})
    ExpectSameAsExpected(work_ / "output/all-tables" / (std::string(t) + ".csv"),
                         std::string("all-tables/") + t + ".csv");
}

TEST_F(CmdLineRun, NoLogonSourceRunsNothing) {
  // The session has an [Unload] section and no [SourceDB] section, and no logon keys are passed.
  // The program still exits 0, so the logon failure shows only as the error line in the log.
  WriteFileBytes((work_ / "nologon.uld").string(), "[Unload]\r\nConvertType=TableToSelectFile\r\n");
  ASSERT_EQ(Run({"session=nologon.uld", "logfile=run.log"}), 0);
  auto log = LogLines(work_ / "run.log");
  EXPECT_TRUE(HasLine(log, "[error]\tCan not logon Source DB, no cmd params, no ini values.")) << ReadText(work_ / "run.log");
}

TEST_F(CmdLineRun, BareArgumentRunsHeadlessAndWritesNothing) {
  // A lone argument with no key=value shape still exits 0. It leaves no run.log in the work
  // folder.
  ASSERT_EQ(Run({"/some/file.uld"}), 0);
  EXPECT_FALSE(fs::exists(work_ / "run.log"));
}

TEST_F(CmdLineRun, WorkspaceGoesOnPastBadLines) {
  fs::path s = Session("customers.uld");
  fs::copy_file(s, work_ / "upper.ULD");
  // The workspace lists, in order: a missing file, an empty line, an upper-case copy of the
  // session, and the session's full path. The empty line is logged with an empty name, which gives
  // the two blanks in "session file:  not exists." The copy is refused as invalid, and only the
  // last line exports.
  WriteFileBytes((work_ / "ws.txt").string(),
                 "missing.uld\r\n\r\nupper.ULD\r\n" + s.string() + "\r\n");
  // Key names in any case; the session file only gives the logon.
  ASSERT_EQ(Run({"WORKSPACE=ws.txt", "LogFile=run.log", "Session=" + s.string()}), 0);
  auto log = LogLines(work_ / "run.log");
  std::string text = ReadText(work_ / "run.log");
  EXPECT_TRUE(HasLine(log, "[error]\tsession file: missing.uld not exists.")) << text;
  EXPECT_TRUE(HasLine(log, "[error]\tsession file:  not exists.")) << text;
  EXPECT_TRUE(HasLine(log, "[error]\tinvalid session file: upper.ULD")) << text;
  ExpectSameAsExpected(work_ / "output/customers.csv", "customers.csv");
}

TEST_F(CmdLineRun, MissingWorkspaceIsLogged) {
  fs::path s = Session("customers.uld");
  // With an unreadable workspace, the session= key alone runs nothing. The log carries the error
  // and no CSV is written.
  ASSERT_EQ(Run({"workspace=nowhere.txt", "logfile=run.log", "session=" + s.string()}), 0);
  EXPECT_TRUE(HasLine(LogLines(work_ / "run.log"), "[error]\tworkspace file: nowhere.txt not exists."));
  EXPECT_FALSE(fs::exists(work_ / "output/customers.csv"));
}

TEST_F(CmdLineRun, SqlScriptRunsAndDestSqlHasNoTarget) {
  WriteFileBytes((work_ / "script.sql").string(), "select count(*) from dbo.Customers\r\n");
  // With appends the fixture's logon keys, because script runs have no session file to log on
  // from. source_sql runs the file between start and end lines. The second run, with dest_sql, is
  // refused with the parameter error line.
  ASSERT_EQ(Run(With({"source_sql=script.sql", "logfile=run.log"})), 0);
  auto log = LogLines(work_ / "run.log");
  EXPECT_TRUE(HasLine(log, "[info]\tstart execute sql.")) << ReadText(work_ / "run.log");
  EXPECT_TRUE(HasLine(log, "[info]\tend execute sql."));
  ASSERT_EQ(Run(With({"dest_sql=script.sql", "logfile=run2.log"})), 0);
  EXPECT_TRUE(HasLine(LogLines(work_ / "run2.log"),
                      "[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."));
}

TEST_F(CmdLineRun, FailingScriptIsLoggedAsException) {
  WriteFileBytes((work_ / "bad.sql").string(), "select * from dbo.NoSuchTable\r\n");
  // A failing statement is logged as an exception. The run still reaches "end execute sql." and
  // exits 0.
  ASSERT_EQ(Run(With({"sql=bad.sql", "logfile=run.log"})), 0);
  std::string text = ReadText(work_ / "run.log");
  EXPECT_NE(text.find("[error]\texception: "), std::string::npos) << text;
  EXPECT_NE(text.find("[info]\tend execute sql."), std::string::npos) << text;
}

TEST_F(CmdLineRun, WrongPasswordFailsTheLogonWithTheDriverText) {
  fs::path s = Session("customers.uld");
  std::string text = ReadText(s);
  // WrongPassword turns the scrambled password into clear text "wrong" and sets
  // PasswordEncrypted=0. The logon then fails with the driver's own message, and no output file
  // appears.
  text = WrongPassword(text);
  WriteFileBytes(s.string(), text);
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}), 0);
  std::string log = ReadText(work_ / "run.log");
  EXPECT_NE(log.find("Login failed for user 'demo'."), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(work_ / "output/customers.csv"));
}

TEST_F(CmdLineRun, CommandLineLogonKeysWinOverTheSessionFile) {
  fs::path s = Session("customers.uld");
  // The session's own logon would fail; the command line's is used.
  std::string text = WrongPassword(ReadText(s));
  WriteFileBytes(s.string(), text);
  // These mssql_* keys carry the good logon. The export only succeeds if they replace the
  // session's broken one.
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log", "mssql_server=127.0.0.1",
                 "mssql_port=" + std::to_string(server_.Port()), "mssql_database=Demo",
                 "mssql_username=demo", "mssql_password=demo", "mssql_auth=server"}),
            0);
  ExpectSameAsExpected(work_ / "output/customers.csv", "customers.csv");
}

TEST_F(CmdLineRun, BrokenSessionsInAWorkspaceDoNotStopTheOthers) {
  fs::path good = Session("customers.uld");
  // The workspace mixes an empty file, a file of stray bytes, the first third of a good session,
  // and a session naming a missing table, with the good session at the end. Each broken file must
  // be reached, since each is named in an info line. The missing table's name must appear in the
  // log, and the last session must still export byte for byte.
  std::string logon = ReadText(good).substr(ReadText(good).find("[SourceDB]"));
  WriteFileBytes((work_ / "empty.uld").string(), "");
  WriteFileBytes((work_ / "garbage.uld").string(), "[Unload]\r\n\x01\x02=\xff\r\n====\r\nColumns=a|b\r\n");
  std::string text = ReadText(good);
  WriteFileBytes((work_ / "truncated.uld").string(), text.substr(0, text.size() / 3));
  WriteFileBytes((work_ / "notable.uld").string(),
                 std::regex_replace(text, std::regex("SourceTable=Customers"), "SourceTable=NoSuchTable"));
  WriteFileBytes((work_ / "ws.txt").string(),
                 "empty.uld\r\ngarbage.uld\r\ntruncated.uld\r\nnotable.uld\r\n" + good.string() + "\r\n");
  ASSERT_EQ(Run({"workspace=ws.txt", "logfile=run.log", "session=" + good.string()}), 0);
  std::string log = ReadText(work_ / "run.log");
  // Every file was reached, and the good session still exported.
  for (const char* f : {"empty.uld", "garbage.uld", "truncated.uld", "notable.uld"})
    EXPECT_NE(log.find(std::string("[info]\t") + f), std::string::npos) << f << "\n" << log;
  EXPECT_NE(log.find("NoSuchTable"), std::string::npos) << log;
  ExpectSameAsExpected(work_ / "output/customers.csv", "customers.csv");
}

TEST_F(CmdLineRun, PathsWithBlanksAndNonAsciiLetters) {
  fs::path folder = work_ / "Exporte für Grüße";
  fs::create_directories(folder);
  std::string text = ReadText(Session("customers.uld"));
  // The destination and the session sit in a folder whose name has blanks and umlauts. The log
  // must echo the session path unchanged.
  text = std::regex_replace(text, std::regex("DestFile=output/customers.csv"),
                            "DestFile=" + (folder / "Kunden Liste.csv").string());
  fs::path s = folder / "Kunden Sitzung.uld";
  WriteFileBytes(s.string(), text);
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (folder / "Lauf.log").string()}), 0);
  ExpectSameAsExpected(folder / "Kunden Liste.csv", "customers.csv");
  EXPECT_NE(ReadText(folder / "Lauf.log").find(s.string()), std::string::npos);
}

TEST_F(CmdLineRun, ServerDroppingMidExportIsNotASuccess) {
  server_.Stop();
  // The server is restarted to cut the connection after 10 rows. The log must not show the full
  // "Total Convert Records: 30" line and must show "Failed", while the exit status stays 0.
  server_.Start({"--drop-after-rows", "10"});
  fs::path s = Session("customers.uld");
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}), 0);
  std::string log = ReadText(work_ / "run.log");
  EXPECT_EQ(log.find("Total Convert Records: 30"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed"), std::string::npos) << log;
}

TEST_F(CmdLineRun, SessionsLogOnOnceAndSendNoStatementTwice) {
  // The server counts logons and requests; each session's share is the
  // growth over its run.
  const fs::path stats = work_ / "server-stats.txt";
  server_.Stop();
  server_.Start({"--stats", stats.string()});
  // count reads the stats file, finds "what " and parses the number after it. A missing file or
  // key gives 0. For example, with text "logins 4\nrequests 9", count("requests") finds "requests
  // " and returns stol("9") = 9.
  auto count = [&](const std::string& what) {
    std::string text = fs::exists(stats) ? ReadText(stats) : std::string();
    const size_t at = text.find(what + " ");
    return at == std::string::npos ? 0L : std::stol(text.substr(at + what.size() + 1));
  };
  struct Case {
    const char* session;
    long requests;
  } cases[] = {
      // The sample (which also gives the column types), the count and the
      // rows; the declared types are asked only for a debug log that is
      // kept, and the schema's table list only where tables are chosen.
      {"customers.uld", 3},
      // The count and the rows: the sample is read from the rows' own result.
      {"big-orders.ulq", 2},
      // Three per table for five tables: the session names its tables.
      {"all-tables.ula", 15},
  };
  for (const Case& c : cases) {
    // The counters grow over the whole server run, so each session is measured against a snapshot
    // taken just before its own run. Each session must log on exactly once and send exactly its
    // listed number of requests.
    const long logins = count("logins"), requests = count("requests");
    fs::path s = Session(c.session);
    ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + (work_ / "run.log").string()}), 0);
    EXPECT_EQ(count("logins") - logins, 1) << c.session;
    EXPECT_EQ(count("requests") - requests, c.requests) << c.session;
  }
}

}  // namespace
}  // namespace rowspill::test
