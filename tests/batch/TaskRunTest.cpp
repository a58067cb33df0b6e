// Running a task now and reading what its runs left behind: the state the
// task list shows comes from the run's log file and the live processes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "DemoSessionSetup.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/StrUtils.h"
#include "batch/BatchOptions.h"
#include "batch/CrontabScheduler.h"
#include "batch/TaskRunState.h"
#include "source/LogonOption.h"
#include "support/CrontabSandbox.h"
#include "support/ProgramRun.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

TEST(TaskRunState, LastRunOfALogIsItsLinesAfterTheLastScheduledStart) {
  const std::string earlier =
      "[2026-12-01 02:30:00.000] Scheduled task \"nightly\" started\r\n"
      "[2026-12-01 02:30:01.000] [error]\tCan not logon Source DB, no cmd params, no ini values.\r\n";
  const std::string start = "[2026-12-02 02:30:00.250] Scheduled task \"nightly\" started\r\n";
  // Another task that starts the same script later.
  const std::string other = "[2026-12-03 02:30:00.000] Scheduled task \"weekly\" started\r\n"
                            "[2026-12-03 02:30:01.000] [error]\tLogin failed for user 'demo'.\r\n";
  struct {
    const char* what;
    std::string log;
    const char* result;
  } const cases[] = {
      {"one item well", "[2026-12-02 02:30:01.000] Start Convert\r\n[2026-12-02 02:30:02.000] Total Convert Records: 5\r\n"
                        "[2026-12-02 02:30:02.000] End Convert\r\n", "Success"},
      {"logon failed", "[2026-12-02 02:30:01.000] [error]\tLogin failed for user 'demo'.\r\n", "Failed"},
      {"one item failed", "[2026-12-02 02:30:01.000] Start Convert\r\n[2026-12-02 02:30:01.000] Convert Failed\r\n"
                          "[2026-12-02 02:30:01.000] End Convert\r\n", "Failed"},
      {"records refused", "[2026-12-02 02:30:01.000] Start Convert\r\n[2026-12-02 02:30:01.000] [error]\tbad value\r\n"
                          "[2026-12-02 02:30:01.000] End Convert\r\n", "Partly"},
      {"some items failed", "[2026-12-02 02:30:01.000] End Convert\r\n[2026-12-02 02:30:01.000] Succeeded 2 tables\r\n"
                            "[2026-12-02 02:30:01.000] Failed (partly) 1 tables\r\n", "Partly"},
      {"every item failed", "[2026-12-02 02:30:01.000] End Convert\r\n[2026-12-02 02:30:01.000] Succeeded 0 tables\r\n"
                            "[2026-12-02 02:30:01.000] Failed (partly) 3 tables\r\n", "Failed"},
      {"several items well", "[2026-12-02 02:30:01.000] End Convert\r\n[2026-12-02 02:30:01.000] Succeeded 3 tables\r\n"
                             "[2026-12-02 02:30:01.000] Failed (partly) 0 tables\r\n", "Success"},
      {"ended without finishing", "[2026-12-02 02:30:01.000] Start Convert\r\n", "Failed"},
  };
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 2;
  tm.tm_hour = 2;
  tm.tm_min = 30;
  tm.tm_isdst = -1;
  const std::time_t startTime = std::mktime(&tm);
  for (const auto& c : cases) {
    const TTaskRunState state = LastRunOfLog(earlier + start + c.log + other, "nightly", false);
    EXPECT_EQ(state.LastResult, c.result) << c.what;
    EXPECT_EQ(state.LastRunTime, startTime) << c.what;
    // While it runs there is no result yet.
    const TTaskRunState running = LastRunOfLog(earlier + start + c.log, "nightly", true);
    EXPECT_TRUE(running.Running) << c.what;
    EXPECT_EQ(running.LastResult, "") << c.what;
    // A run of the other task is not this one's.
    EXPECT_FALSE(LastRunOfLog(earlier + start + c.log + other, "nightly", true).Running) << c.what;
  }
  EXPECT_EQ(LastRunOfLog(earlier + start + other, "weekly", false).LastResult, "Failed");
  // Lines of runs not started by the scheduler do not count as a run.
  const TTaskRunState manual = LastRunOfLog("[2026-12-02 02:30:02.000] End Convert\r\n", "nightly", false);
  EXPECT_EQ(manual.LastRunTime, 0);
  EXPECT_EQ(manual.LastResult, "");
}

// The process list is looked at before the log is read; a run that starts
// or ends between the two must not read as failed.
TEST(TaskRunState, ARunStartingOrEndingWhileTheStateIsReadIsNotTakenForAFailure) {
  TempDir dir;
  const std::string log = dir.File("run.log");
  const std::vector<std::string> command = {"/opt/rowspill/rowspill", "session=x.uld", "logfile=" + log};
  const std::string started = "[2026-12-02 02:30:00.250] Scheduled task \"nightly\" started\r\n";
  const std::string ended = "[2026-12-02 02:30:02.000] Start Convert\r\n[2026-12-02 02:30:02.000] End Convert\r\n";

  // Started just after the first look at the processes.
  WriteFileBytes(log, started);
  int looks = 0;
  TTaskRunState state = ReadTaskRunState("nightly", command, "", [&] { return ++looks > 1; });
  EXPECT_TRUE(state.Running);
  EXPECT_EQ(state.LastResult, "");

  // Ended (with its last lines) between the reading of the log and the
  // second look.
  looks = 0;
  state = ReadTaskRunState("nightly", command, "", [&] {
    if (++looks == 2) WriteFileBytes(log, started + ended);
    return false;
  });
  EXPECT_FALSE(state.Running);
  EXPECT_EQ(state.LastResult, "Success");

  // A run that died without its end lines is a failure after both looks.
  WriteFileBytes(log, started);
  looks = 0;
  state = ReadTaskRunState("nightly", command, "", [&] { return ++looks < 0; });
  EXPECT_EQ(state.LastResult, "Failed");
  EXPECT_EQ(looks, 2);
}

TEST(TaskRunState, LogFileComesFromTheArgumentsOrTheBatchScript) {
  TempDir dir;
  TLogonBatchOptions o;
  o.ProgramPath = "/opt/rowspill/rowspill";
  o.SessionFileName = dir.File("it's a session.uld");
  o.LogFileName = dir.File("it's a log.log");
  o.BatchFileName = dir.File("run.sh");
  o.WriteBatchFile();
  EXPECT_EQ(TaskLogFile({o.BatchFileName, "task name"}, ""), o.LogFileName);
  EXPECT_EQ(TaskLogFile({"/opt/rowspill/rowspill", "session=x.uld", "LogFile=run.log"}, "/work"), "/work/run.log");
  EXPECT_EQ(TaskLogFile({"/bin/true", "task"}, ""), "");
}

TEST(TaskRunState, RunNowStartsDetachedAndShowsRunningUntilItEnds) {
  TempDir dir;
  const std::string app = dir.File("slow task");
  WriteFileBytes(app, "#!/bin/sh\nsleep 2\necho \"$1 in $(pwd)\" > \"$(dirname \"$0\")/done.txt\"\n");
  fs::permissions(app, fs::perms::owner_all);
  TScheduledTask task;
  task.Name = "slow 'one'";
  task.ApplicationName = app;
  TCrontabScheduler s({"false"}, "/opt/rowspill/rowspill");
  const auto before = std::chrono::steady_clock::now();
  s.RunTask(task);
  // Run now does not wait for the task.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_TRUE(s.RunState(task).Running);
  for (int i = 0; i < 100 && s.RunState(task).Running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(s.RunState(task).Running);
  // Without a work dir it runs in the home folder, as cron would start it.
  EXPECT_EQ(ReadFileBytes(dir.File("done.txt")), "slow 'one' in " + fs::canonical(std::getenv("HOME")).string() + "\n");

  task.ApplicationName = dir.File("missing program");
  EXPECT_THROW(s.RunTask(task), EConvertError);
}

#ifdef ROWSPILL_PROGRAM
// Waits until the task's run has ended and left its result.
TTaskRunState WaitForResult(TTaskScheduler& s, const TScheduledTask& task, std::time_t since) {
  TTaskRunState state;
  for (int i = 0; i < 600; ++i) {
    state = s.RunState(task);
    if (!state.Running && state.LastRunTime >= since && !state.LastResult.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return state;
}

// A batch file made for a session is scheduled, run now and run as cron
// would run its line; each run exports from the server and the list's
// state follows the log.
TEST(TaskRunState, ScheduledBatchFileExportsWhenRunNowAndFromItsCrontabLine) {
  CrontabSandbox sandbox;
  if (!sandbox.Ready()) GTEST_SKIP() << sandbox.Reason();
  TempDir dir;
  const fs::path folder = dir.Path() / "nightly 'runs'";
  TDemoSessionSetup demo(folder);
  const std::string& session = demo.Session;
  TMsSqlDBLogonOption& logon = demo.Logon;
  TLogonBatchOptions o;
  o.SourceLogon = &logon;
  o.ProgramPath = ROWSPILL_PROGRAM;
  o.SessionFileName = session;
  o.LogFileName = (folder / "customers.log").string();
  o.BatchFileName = (folder / "customers.sh").string();
  ASSERT_TRUE(o.CheckBatchOptions()) << o.CheckMessage;
  o.WriteBatchFile();

  TCrontabScheduler s(sandbox.Command(), ROWSPILL_PROGRAM);
  TScheduledTask task;
  task.Name = "customers every day";
  task.ApplicationName = o.BatchFileName;
  task.Trigger.Kind = TTriggerKind::Daily;
  task.Trigger.BeginYear = 2026;
  task.Trigger.BeginMonth = 1;
  task.Trigger.BeginDay = 1;
  s.SaveTask(task);
  s.Refresh();
  ASSERT_NE(s.FindTask(task.Name), nullptr);
  EXPECT_EQ(TaskStatusText(task, s.RunState(task), std::time(nullptr)), "Has not run");

  const std::string out = (folder / "out/customers.csv").string();
  const std::string expected = ReadFileBytes(ROWSPILL_SOURCE_DIR "/tests/cmdline/expected/customers.csv");
  std::time_t since = std::time(nullptr);
  s.RunTask(*s.FindTask(task.Name));
  TTaskRunState state = WaitForResult(s, task, since);
  EXPECT_EQ(state.LastResult, "Success") << ReadFileBytes(o.LogFileName);
  EXPECT_LE(state.LastRunTime, std::time(nullptr));
  EXPECT_EQ(ReadFileBytes(out), expected);
  EXPECT_EQ(TaskStatusText(task, state, std::time(nullptr)), "Ready");

  // The crontab line itself, run as cron runs it.
  fs::remove(out);
  const std::string line = SplitList(sandbox.Table(), "\n")[0];
  std::string command = line.substr(line.find("* * * ") + 6);
  command = ReplaceAll(command, "\\%", "%");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  since = std::time(nullptr);
  ASSERT_EQ(WaitForProgram(StartProgram("/bin/sh", "/", {"-c", command}), 120), 0) << line;
  state = WaitForResult(s, task, since);
  EXPECT_EQ(state.LastResult, "Success") << ReadFileBytes(o.LogFileName);
  EXPECT_EQ(ReadFileBytes(out), expected);

  // A run that cannot log on reads as failed.
  logon.Port = "1";
  o.WriteBatchFile();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  since = std::time(nullptr);
  s.RunTask(task);
  state = WaitForResult(s, task, since);
  EXPECT_EQ(state.LastResult, "Failed") << ReadFileBytes(o.LogFileName);
  s.DeleteTask(task.Name);
  EXPECT_EQ(sandbox.Table(), "");
}
#endif

}  // namespace
}  // namespace rowspill::test
