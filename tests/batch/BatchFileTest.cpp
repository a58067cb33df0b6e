/*
 * Tests the shell script that TLogonBatchOptions writes. The session and log file names must reach
 * the program as exactly one argument each, whatever characters they hold, and the file must be
 * executable with LF line ends. Options must be refused with a fixed message while the logon or a
 * file name is missing. Scripts run under /bin/sh through StartProgram and WaitForProgram, and the
 * argument recorder reports what arrived. When ROWSPILL_PROGRAM is defined, one more test runs the
 * real program against the sample server from start to finish.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "DemoSessionSetup.h"
#include "base/IniFile.h"
#include "batch/BatchFileCreator.h"
#include "source/LogonOption.h"
#include "support/ProgramRun.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"
#include "ArgumentRecorder.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// Runs a script through /bin/sh in `workDir`; its exit status.
int RunScript(const std::string& script, const fs::path& workDir) {
  // The second argument is the wait limit passed to WaitForProgram.
  return WaitForProgram(StartProgram("/bin/sh", workDir, {script}), 120);
}

TEST(BatchFile, EveryHostileNameReachesTheProgramExactlyAndNothingElseRuns) {
  TempDir dir;
  const std::string program = ArgumentRecorder(dir);
  // Each name holds quoting or shell syntax: quotes, $ expansion, backticks, $( ), a line break,
  // ;, a glob and a leading dash. If the shell interpreted any of it, the recorded arguments would
  // differ or a file named pwned would appear.
  const std::string names[] = {
      "plain.uld",       "with blank.uld", "it's.uld",          "double\"quote.uld", "$HOME.uld",
      "`touch pwned`.uld", "$(touch pwned).uld", "line\nbreak.uld", "semi; touch pwned.uld",
      "back\\slash.uld", "*.uld",          "'' '.uld",          "-dash.uld",
  };
  for (const std::string& name : names) {
    TLogonBatchOptions o;
    o.ProgramPath = program;
    o.SessionFileName = dir.File(name);
    o.LogFileName = dir.File(name + ".log");
    o.BatchFileName = dir.File("run.sh");
    // A line break inside a name passes the check; the check test below shows that only a blank or
    // line break at the start or end is refused.
    ASSERT_TRUE(o.CheckBatchOptions()) << o.CheckMessage;
    o.WriteBatchFile();
    // The same run.sh is rewritten for every name, and args.bin holds only the latest run's
    // arguments.
    ASSERT_EQ(RunScript(dir.File("run.sh"), dir.Path()), 0) << name;
    EXPECT_EQ(RecordedArgs(dir),
              (std::vector<std::string>{"session=" + dir.File(name), "logfile=" + dir.File(name + ".log")}))
        << name;
    EXPECT_FALSE(fs::exists(dir.File("pwned"))) << name;
  }
}

TEST(BatchFile, IsAnExecutableShellScriptWithLfLineEnds) {
  TempDir dir;
  TLogonBatchOptions o;
  o.ProgramPath = "/opt/row spill/rowspill";
  o.SessionFileName = "/data/x.uld";
  o.LogFileName = "/data/x.log";
  o.BatchFileName = dir.File("x.sh");
  o.WriteBatchFile();
  // Every path is single-quoted, so the blank in the program path stays inside one argument.
  EXPECT_EQ(ReadFileBytes(dir.File("x.sh")),
            "#!/bin/sh\nexec '/opt/row spill/rowspill'  session='/data/x.uld' logfile='/data/x.log'\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.File("x.sh").c_str(), &st), 0);
  // The owner execute bit must be set so the script can be started directly, not only through sh.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  // With no program set, the script starts the running program.
  o.ProgramPath.clear();
  // An empty ProgramPath makes the script start RunningProgramPath(), quoted the same way.
  EXPECT_NE(o.BatchFileText().find(ShellQuote(RunningProgramPath())), std::string::npos);
  EXPECT_FALSE(RunningProgramPath().empty());
}

TEST(BatchFile, ChecksTheLogonFirstThenEachFileName) {
  TMsSqlDBLogonOption logon;
  logon.Server = "srv";
  logon.Database = "Sales";
  logon.Authentication = TMsSqlDBLogonOption::ServerAuthentication;
  struct Case {
    std::string server, session, log, batch, message;
  };
  // Each case fills in one more field, so each message is the first check that fails: server, then
  // session, log and batch names, then the trailing blank. The last case passes with an empty
  // message.
  const Case cases[] = {
      {"", "", "", "", "Please choose Server."},
      {"srv", "", "", "", "Please enter sessoin file name."},
      {"srv", "/s.uld", "", "", "Please enter log file name."},
      {"srv", "/s.uld", "/s.log", "", "Please enter batch file name."},
      {"srv", "/s.uld ", "/s.log", "/s.sh",
       "The session file name \"/s.uld \" begins or ends with a blank or a line break, which the command line does "
       "not keep; please choose another name."},
      {"srv", "/s.uld", "/s.log", "/s.sh", ""},
  };
  for (const Case& c : cases) {
    TLogonBatchOptions o;
    // One logon object is shared by all cases, so Server is reset on every pass.
    logon.Server = c.server;
    o.SourceLogon = &logon;
    o.SessionFileName = c.session;
    o.LogFileName = c.log;
    o.BatchFileName = c.batch;
    EXPECT_EQ(o.CheckBatchOptions(), c.message.empty());
    EXPECT_EQ(o.CheckMessage, c.message);
  }
}

TEST(BatchFile, DisplayTextMasksThePasswordWhateverItsLength) {
  TMsSqlDBLogonOption logon;
  logon.Server = "srv";
  logon.Username = "sa";
  logon.Database = "Sales";
  logon.Authentication = "SQL Server Authentication";
  // An empty, a one-character and a long password with quotes and "password=" inside all show the
  // same six asterisks, so the shown text gives away neither length nor content.
  for (const std::string pw : {"", "x", "a very long \"quoted\" password with password=\" inside"}) {
    logon.Password = pw;
    TLogonBatchOptions o;
    o.SourceLogon = &logon;
    EXPECT_EQ(o.SourceLogonParams(),
              " mssql_username=\"sa\" mssql_password=\"******\" mssql_server=\"srv\" mssql_port=\"1433\" "
              "mssql_database=\"Sales\" mssql_auth=\"SQL Server Authentication\"");
    EXPECT_EQ(o.SourceDBType(), "SQL Server");
    // With no target logon set, both target parts are empty.
    EXPECT_EQ(o.TargetLogonParams(), "");
    EXPECT_EQ(o.TargetDBType(), "");
  }
}

TEST(BatchFile, ProposedNamesChangeOnlyTheFinalExtension) {
  struct Case {
    std::string session, log, batch;
  };
  const Case cases[] = {
      {"/data/x.uld", "/data/x.log", "/data/x.sh"},
      {"/uld/x.uld", "/uld/x.log", "/uld/x.sh"},
      {"/d/x.uld.uld", "/d/x.uld.log", "/d/x.uld.sh"},
      {"/d.v1/session", "/d.v1/session.log", "/d.v1/session.sh"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TBatchFileCreator::ProposedLogFile(c.session), c.log);
    EXPECT_EQ(TBatchFileCreator::ProposedBatchFile(c.session), c.batch);
  }
  TLogonBatchFileCreator creator;
  TMsSqlDBLogonOption logon;
  creator.SourceLogon = &logon;
  TLogonBatchOptions* seen = nullptr;
  std::string session, log, batch;
  // The callback receives the options that ShowBatchDialogFor prepared. Copying the names out lets
  // the test check them, and returning true accepts the dialog.
  creator.Dialog = [&](TLogonBatchOptions& o) {
    seen = &o;
    session = o.SessionFileName;
    log = o.LogFileName;
    batch = o.BatchFileName;
    return true;
  };
  EXPECT_TRUE(creator.ShowBatchDialogFor("/uld/x.uld"));
  EXPECT_EQ(session, "/uld/x.uld");
  EXPECT_EQ(log, "/uld/x.log");
  EXPECT_EQ(batch, "/uld/x.sh");
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(creator.ShowBatchDialog());
  // Without a session, the dialog opens with empty names.
  EXPECT_EQ(session, "");
}

#ifdef ROWSPILL_PROGRAM
// The whole path: the logon goes into the session file, the script runs
// the real program headless, and the export arrives.
TEST(BatchFile, CreatedScriptExportsFromTheServer) {
  TempDir dir;
  // The folder name holds $, quotes and backticks, so the real run must quote them correctly too.
  const fs::path folder = dir.Path() / "my $sessions 'n `stuff`";
  // The example session without its logon section: the batch dialog writes it.
  TDemoSessionSetup demo(folder);
  const std::string& session = demo.Session;
  TMsSqlDBLogonOption& logon = demo.Logon;

  TLogonBatchFileCreator creator;
  creator.SourceLogon = &logon;
  creator.Dialog = [](TLogonBatchOptions& o) {
    o.ProgramPath = ROWSPILL_PROGRAM;
    EXPECT_TRUE(o.CheckBatchOptions()) << o.CheckMessage;
    o.WriteBatchFile();
    return true;
  };
  ASSERT_TRUE(creator.ShowBatchDialogFor(session));
  const std::string script = (folder / "customers.sh").string();
  // No quoted value ending in demo, as the username or password parameter would be written,
  // appears in the script; the logon is written to the session file instead.
  EXPECT_EQ(ReadFileBytes(script).find("demo\""), std::string::npos);  // no password in the script
  TIniFile ini(session);
  EXPECT_EQ(ini.ReadString("SourceDB", "Username", ""), "demo");
  // The stored password is not the plain text.
  EXPECT_NE(ini.ReadString("SourceDB", "Password", ""), "demo");

  // Run from another folder, as a scheduler would.
  ASSERT_EQ(RunScript(script, dir.Path()), 0);
  // The export is compared byte for byte with the expected CSV of the command-line tests.
  EXPECT_EQ(ReadFileBytes((folder / "out/customers.csv").string()),
            ReadFileBytes(ROWSPILL_SOURCE_DIR "/tests/cmdline/expected/customers.csv"));
  // The log names the session it ran.
  EXPECT_NE(ReadFileBytes((folder / "customers.log").string()).find(session), std::string::npos);

  // A second time with another port: the script is replaced and the logon
  // section rewritten.
  logon.Port = "1";
  ASSERT_TRUE(creator.ShowBatchDialogFor(session));
  // The new port reaches the rewritten logon section.
  EXPECT_EQ(TIniFile(session).ReadString("SourceDB", "Port", ""), "1");
}
#endif

}  // namespace
}  // namespace rowspill::test
