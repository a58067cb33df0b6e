// What a scheduler sees of a headless run: the exit status asked for with
// exitcode=1, and the progress line that only a terminal gets.
#include "cmdline/CmdLineFixture.h"

namespace rowspill::test {
namespace {

class SchedulerRun : public CmdLineRun {
 protected:
  // The example table session exporting `table` instead of Customers.
  fs::path TableSession(const std::string& table) {
    return SessionAs("customers.uld", table + ".uld", {{"SourceTable=Customers", "SourceTable=" + table}});
  }
};

TEST_F(SchedulerRun, ExitStatusFollowsTheWorstOutcomeWhenAskedFor) {
  fs::path good = Session("customers.uld");
  fs::path missingTable = TableSession("NoSuchTable");
  fs::path wrongPassword = SessionAs("customers.uld", "wrong.uld", {});
  WriteFileBytes(wrongPassword.string(), WrongPassword(ReadText(wrongPassword)));
  WriteFileBytes((work_ / "good.sql").string(), "select count(*) from dbo.Customers\r\n");
  WriteFileBytes((work_ / "bad.sql").string(), "select * from dbo.NoSuchTable\r\n");
  WriteFileBytes((work_ / "nologon.uld").string(), "[Unload]\r\nConvertType=TableToSelectFile\r\n");
  WriteFileBytes((work_ / "ws.txt").string(), good.string() + "\r\n" + missingTable.string() + "\r\n");

  struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } const cases[] = {
      {"every item succeeded", {"session=" + good.string()}, 0},
      {"an item failed", {"session=" + missingTable.string()}, 1},
      {"one of a workspace's sessions failed", {"workspace=ws.txt", "session=" + good.string()}, 1},
      {"session file missing", {"session=" + (work_ / "nowhere.uld").string()}, 2},
      {"workspace missing", {"workspace=nowhere.txt", "session=" + good.string()}, 2},
      {"logon failed", {"session=" + wrongPassword.string()}, 2},
      {"no logon in the session", {"session=nologon.uld"}, 2},
      {"script ran", With({"sql=good.sql"}), 0},
      {"script failed", With({"sql=bad.sql"}), 1},
      {"script missing", With({"sql=nowhere.sql"}), 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("logfile=run.log");
    args.push_back("exitcode=1");
    EXPECT_EQ(Run(args), c.status) << c.name << "\n" << ReadText(work_ / "run.log");
    // Without the key the status stays 0, whatever happened.
    args.pop_back();
    EXPECT_EQ(Run(args), 0) << c.name;
    args.push_back("exitcode=0");
    EXPECT_EQ(Run(args), 0) << c.name;
  }
}

TEST_F(SchedulerRun, UnknownExitCodeValueIsSaidAndIgnored) {
  fs::path failing = TableSession("NoSuchTable");
  EXPECT_EQ(Run({"session=" + failing.string(), "logfile=run.log", "exitcode=yes"}), 0);
  EXPECT_TRUE(HasLine(LogLines(work_ / "run.log"), "[warn]\texitcode=yes is not 0 or 1; the exit status stays 0."))
      << ReadText(work_ / "run.log");
}

// Standard error as a terminal (util-linux script gives the program one and
// records what appears on it) gets one progress line per item; a file gets
// nothing, and the log is the same either way.
TEST_F(SchedulerRun, ProgressLineOnlyOnATerminal) {
  fs::path s = Session("customers.uld");
  RunOptions toFile;
  toFile.stderrFile = work_ / "stderr.txt";
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=file.log"}, toFile), 0);
  EXPECT_EQ(ReadText(work_ / "stderr.txt"), "");

  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "util-linux script is not installed";
  const std::string command = std::string("'") + ROWSPILL_PROGRAM + "' 'session=" + s.string() + "' logfile=tty.log";
  ASSERT_EQ(WaitForProgram(StartProgram("/usr/bin/script", work_, {"-q", "-e", "-c", command, "typescript.txt"})), 0);
  const std::string screen = ReadText(work_ / "typescript.txt");
  // The final line of the item: its rows, its rate and the whole total.
  EXPECT_NE(screen.find(": 30 rows, "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" rows/s, 100%, "), std::string::npos) << screen;
  EXPECT_NE(screen.find("\x1b[K"), std::string::npos) << screen;
  ExpectSameAsExpected(work_ / "output/customers.csv", "customers.csv");

  auto withoutTimes = [](std::vector<std::string> lines) {
    for (auto& l : lines)
      if (l.find("Elapsed: ") != std::string::npos) l = l.substr(0, l.find("Elapsed: "));
    return lines;
  };
  EXPECT_EQ(withoutTimes(LogLines(work_ / "tty.log")), withoutTimes(LogLines(work_ / "file.log")));
}

}  // namespace
}  // namespace rowspill::test
