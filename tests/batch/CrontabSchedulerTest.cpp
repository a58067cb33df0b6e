// The crontab backend against the real crontab command, in a sandboxed
// spool: tasks are stored, listed, changed and removed as marked lines
// while the user's own lines stay exactly as written, and the stored line
// starts the right program with the right arguments on the right days.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "batch/CrontabScheduler.h"
#include "support/CrontabSandbox.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "ArgumentRecorder.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// SplitList gives a final empty item for text ending in a newline. Dropping it leaves one entry
// per line, while an empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = SplitList(text, "\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// With tm_isdst set to -1, mktime decides daylight saving itself. Noon keeps a one-hour shift from
// moving the result into another day.
std::time_t LocalNoon(int y, int m, int d) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Daily at 02:30 from 2026-12-01. Creator and Comment are set so that the equality checks after
// Refresh cover them as well.
TScheduledTask DailyTask(const std::string& name, const std::string& application) {
  TScheduledTask t;
  t.Name = name;
  t.ApplicationName = application;
  t.Creator = "tester";
  t.Comment = "nightly orders";
  t.Trigger.Kind = TTriggerKind::Daily;
  t.Trigger.BeginYear = 2026;
  t.Trigger.BeginMonth = 12;
  t.Trigger.BeginDay = 1;
  t.Trigger.StartHour = 2;
  t.Trigger.StartMinute = 30;
  return t;
}

// The command part of a crontab line as cron hands it to /bin/sh: after
// the five time fields (or "@reboot"), "\%" made "%"; an unescaped "%"
// would end the command, which a task line must never hold.
std::string CronCommand(const std::string& line) {
  // Each pass skips the blanks before a field, then moves to the blank after it. For "30 2 * * *
  // cmd", pos ends on the blank before cmd; "@reboot cmd" has only one field to skip.
  size_t pos = 0;
  const int fields = StartsText("@", line) ? 1 : 5;
  for (int i = 0; i < fields; ++i) {
    pos = line.find_first_not_of(' ', pos);
    pos = line.find(' ', pos);
  }
  const std::string raw = line.substr(pos + 1);
  std::string command;
  for (size_t i = 0; i < raw.size(); ++i) {
    // Any other "%" fails the test but is still copied, so the command can be run and inspected.
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '%') {
      command += '%';
      ++i;
    } else {
      EXPECT_NE(raw[i], '%') << "unescaped % in: " << line;
      command += raw[i];
    }
  }
  return command;
}

// Whether one cron field ("*", "1,15", "22-31") admits the value.
bool FieldAdmits(const std::string& field, int value) {
  if (field == "*") return true;
  for (const std::string& part : SplitList(field, ",")) {
    const size_t dash = part.find('-');
    const int lo = StrToInt(part.substr(0, dash));
    // A part without a dash is a single value ("15" gives 15..15); "22-31" admits 22 through 31.
    const int hi = dash == std::string::npos ? lo : StrToInt(part.substr(dash + 1));
    if (value >= lo && value <= hi) return true;
  }
  return false;
}

// cron's day rule: with both day fields restricted a day matching either
// one is taken.
bool CronDayMatches(const std::string& line, year_month_day day) {
  const std::vector<std::string> f = SplitList(line, " ");
  const int dom = int(unsigned(day.day())), mon = int(unsigned(day.month()));
  // Fields 2, 3 and 4 are day of month, month and day of week. c_encoding numbers Sunday 0, as
  // cron does.
  const int dow = int(weekday(sys_days(day)).c_encoding());
  if (!FieldAdmits(f[3], mon)) return false;
  // For example, day-of-month "8-14" with day-of-week "2" admits days 8 to 14 and also every
  // Tuesday. When a field is "*", both must hold, and "*" admits everything.
  if (f[2] != "*" && f[4] != "*") return FieldAdmits(f[2], dom) || FieldAdmits(f[4], dow);
  return FieldAdmits(f[2], dom) && FieldAdmits(f[4], dow);
}

std::string DateText(year_month_day d) {
  char buf[16];
  // This is the same yyyy-mm-dd form the app script records from FAKE_TODAY, so the two sets
  // compare directly.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
  return buf;
}

class CrontabScheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where the sandbox can't be set up, the test is skipped with the sandbox's reason rather than
    // failed.
    if (!sandbox_.Ready()) GTEST_SKIP() << sandbox_.Reason();
  }
  CrontabSandbox sandbox_;
  TempDir dir_;
};

TEST_F(CrontabScheduler, TasksComeAndGoWhileTheUsersLinesStayExactlyAsWritten) {
  // The table holds a comment, a variable assignment, an empty line, an oddly spaced line, an
  // escaped \% and a line that starts like a task marker. None of these may be read as a task, and
  // all must come back byte for byte.
  const std::string userTable =
      "# my own jobs\n"
      "MAILTO=\"\"\n"
      "\n"
      "*/5 * * * *   /usr/bin/true  # spaced   oddly  \n"
      "0 3 * * * echo 100\\% done > /dev/null\n"
      "#rowspill-task:!!not-ours stays as written\n";
  sandbox_.SetTable(userTable);
  // The second argument is the program's own path. TaskCommand compares the task's application
  // against it to decide whether the task name is appended.
  TCrontabScheduler s(sandbox_.Command(), "/opt/rowspill/rowspill");
  s.Refresh();
  EXPECT_TRUE(s.Tasks().empty());

  // The quotes and "%" in the name must survive both the shell quoting and cron's % escaping.
  TScheduledTask a = DailyTask("Nightly 'orders' \"export\" 100% done", "/data/my scripts/orders.sh");
  a.Parameters = "--quiet 'two words'";
  a.WorkingDirectory = "/data/my scripts";
  TScheduledTask b = DailyTask("second", "/data/b.sh");
  b.Trigger.Kind = TTriggerKind::Weekly;
  // The bit with value 1 << n stands for cron weekday n, so 2 | 32 gives "1,5".
  b.Trigger.WeekDays = 2 | 32;
  s.SaveTask(a);
  s.SaveTask(b);
  s.Refresh();
  ASSERT_EQ(s.Tasks().size(), 2u);
  // Tasks are read back in table order and equal to what was saved, so every field survives the
  // line format.
  EXPECT_EQ(s.Tasks()[0], a);
  EXPECT_EQ(s.Tasks()[1], b);
  std::vector<std::string> lines = Lines(sandbox_.Table());
  // That is six user lines plus the two task lines appended after them.
  ASSERT_EQ(lines.size(), 8u) << sandbox_.Table();
  EXPECT_EQ(JoinList(std::vector<std::string>(lines.begin(), lines.begin() + 6), "\n") + "\n", userTable);
  EXPECT_TRUE(StartsText("30 2 * * * ", lines[6])) << lines[6];
  EXPECT_TRUE(StartsText("30 2 * * 1,5 ", lines[7])) << lines[7];

  // A line the user adds meanwhile survives the next change.
  sandbox_.SetTable(sandbox_.Table() + "@daily added-later\n");
  // Editing keeps the task's place; a disabled task is its line commented out.
  a.Trigger.Kind = TTriggerKind::MonthlyDate;
  // Bit n of MonthDays is day n + 1, so bit 14 gives day 15. 0xFFF selects all twelve months,
  // which are listed one by one instead of "*".
  a.Trigger.MonthDays = 1 << 14;
  a.Trigger.Months = 0xFFF;
  a.Enabled = false;
  s.SaveTask(a);
  ASSERT_EQ(s.Tasks().size(), 2u);
  EXPECT_EQ(s.Tasks()[0], a);
  lines = Lines(sandbox_.Table());
  // The disabled task keeps its place, commented out with a leading "#".
  EXPECT_TRUE(StartsText("#30 2 15 1,2,3,4,5,6,7,8,9,10,11,12 * ", lines[6])) << lines[6];
  // The line added directly to the table is still there, and still last: the change is made on the
  // table as it stands, not on an older copy.
  EXPECT_EQ(lines.back(), "@daily added-later");

  // Saving under a name another task has is refused with the table as it was.
  const std::string before = sandbox_.Table();
  TScheduledTask renamed = b;
  renamed.Name = a.Name;
  // The second argument is the task's current name. Renaming onto another task's name throws
  // before anything is written.
  EXPECT_THROW(s.SaveTask(renamed, b.Name), EConvertError);
  EXPECT_EQ(sandbox_.Table(), before);

  s.DeleteTask(a.Name);
  // Deleting an unknown name neither throws nor changes anything.
  s.DeleteTask("no such task");
  s.DeleteTask(b.Name);
  EXPECT_TRUE(s.Tasks().empty());
  // Once both tasks are gone, only the user's lines remain, exactly.
  EXPECT_EQ(sandbox_.Table(), userTable + "@daily added-later\n");
}

TEST_F(CrontabScheduler, KindsCronCannotKeepAreRefusedWithTheirReason) {
  TCrontabScheduler s(sandbox_.Command(), "/opt/rowspill/rowspill");
  // Kinds up to AtSystemStart are available. For each later kind, SaveTask must throw with exactly
  // the reason TriggerSupport gives.
  for (int k = 0; k < TriggerKindCount; ++k) {
    const TTriggerKind kind = static_cast<TTriggerKind>(k);
    const TTriggerSupport support = s.TriggerSupport(kind);
    const bool cronCanKeep = k <= static_cast<int>(TTriggerKind::AtSystemStart);
    EXPECT_EQ(support.Available, cronCanKeep) << k;
    if (cronCanKeep) continue;
    EXPECT_NE(support.Reason, "") << k;
    TScheduledTask t = DailyTask("event task", "/data/x.sh");
    t.Trigger.Kind = kind;
    try {
      s.SaveTask(t);
      ADD_FAILURE() << "kind " << k << " was stored";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), support.Reason);
    }
  }
  // None of the refused saves wrote to the table.
  EXPECT_EQ(sandbox_.Table(), "");
}

TEST_F(CrontabScheduler, TheStoredLineStartsTheProgramWithEachArgumentIntact) {
  const std::string recorder = ArgumentRecorder(dir_);
  const std::string own = "/opt/rowspill/rowspill";
  TCrontabScheduler s(sandbox_.Command(), own);
  // The names hold "%", a backslash before "%", shell syntax, a leading "#", a leading dash and a
  // tab.
  const std::string names[] = {"plain",         "with blank",        "it's",     "double\"quote", "100% done",
                               "back\\%slash", "$(touch pwned)",    "`id`",     "a; touch pwned", "*",
                               "#not a comment", "-dash",           "tab\there"};
  for (const std::string& name : names) {
    TScheduledTask t = DailyTask(name, recorder);
    // The parameters split like shell words: "second word" stays one argument, and 'x%y' keeps its
    // "%" through cron's escaping.
    t.Parameters = "first \"second word\" 'x%y'";
    t.WorkingDirectory = dir_.Path().string();
    s.SaveTask(t);
    const std::vector<std::string> lines = Lines(sandbox_.Table());
    ASSERT_EQ(lines.size(), 1u) << name;
    // Removing args.bin first makes sure RecordedArgs sees only this run.
    fs::remove(dir_.File("args.bin"));
    // The command is run with /bin/sh -c from "/", as cron would run it.
    ASSERT_EQ(WaitForProgram(StartProgram("/bin/sh", "/", {"-c", CronCommand(lines[0])}), 30), 0) << lines[0];
    // The task name is one argument of its own after the parameters.
    EXPECT_EQ(RecordedArgs(dir_), (std::vector<std::string>{"first", "second word", "x%y", name})) << lines[0];
    EXPECT_FALSE(fs::exists(dir_.File("pwned"))) << name;
    s.Refresh();
    ASSERT_EQ(s.Tasks().size(), 1u);
    // Refresh must recover the exact name from the stored line.
    EXPECT_EQ(s.Tasks()[0], t) << name;
    s.DeleteTask(name);
  }
  // This program itself gets its parameters only.
  TScheduledTask self = DailyTask("self", own);
  self.Parameters = "session='/d/x.uld' logfile='/d/x.log'";
  // For the program's own path, no task name is appended, and the single quotes are gone after
  // word splitting.
  EXPECT_EQ(TaskCommand(self, own), (std::vector<std::string>{own, "session=/d/x.uld", "logfile=/d/x.log"}));
  // A line break cannot be part of a crontab line.
  TScheduledTask broken = DailyTask("two\nlines", recorder);
  // A crontab entry is one line, so a name with a line break is refused.
  EXPECT_THROW(s.SaveTask(broken), EConvertError);
}

TEST_F(CrontabScheduler, EachTriggerStartsOnExactlyItsDays) {
  // `date` answers for a chosen day, so the tests a line holds can be run
  // for every day of a winter.
  const fs::path bin = dir_.Path() / "bin";
  fs::create_directories(bin);
  // The shell's `date` passes "-u" through, computes "-d" offsets from FAKE_TODAY and answers
  // anything else as noon on FAKE_TODAY.
  WriteFileBytes((bin / "date").string(),
                 "#!/bin/sh\ncase \"$1\" in\n  -u) exec /bin/date \"$@\" ;;\n"
                 "  -d) rel=$2; shift 2; exec /bin/date -d \"$FAKE_TODAY $rel\" \"$@\" ;;\n"
                 "  *) exec /bin/date -d \"$FAKE_TODAY 12:00\" \"$@\" ;;\nesac\n");
  fs::permissions(bin / "date", fs::perms::owner_all);
  const std::string fired = dir_.File("fired.txt");
  const std::string app = dir_.File("app");
  // Each run appends FAKE_TODAY to fired.txt, one line for every day the command actually goes on
  // to the app.
  WriteFileBytes(app, "#!/bin/sh\necho \"$FAKE_TODAY\" >> '" + fired + "'\n");
  fs::permissions(app, fs::perms::owner_all);

  struct Case {
    const char* what;
    TTaskTrigger trigger;
    std::set<std::string> days;
  };
  auto trigger = [](TTriggerKind kind, int y, int m, int d) {
    TTaskTrigger t;
    t.Kind = kind;
    t.BeginYear = y;
    t.BeginMonth = m;
    t.BeginDay = d;
    t.StartHour = 9;
    t.StartMinute = 5;
    return t;
  };
  std::vector<Case> cases;
  cases.push_back({"once", trigger(TTriggerKind::Once, 2027, 1, 15), {"2027-01-15"}});
  {
    TTaskTrigger t = trigger(TTriggerKind::Daily, 2027, 2, 20);
    cases.push_back({"daily from a later day", t, {}});
    // The begin date is inside the window, so nothing runs before 20 February.
    for (int d = 20; d <= 28; ++d) cases.back().days.insert("2027-02-" + IntToStr(d));
  }
  {
    TTaskTrigger t = trigger(TTriggerKind::Daily, 2026, 12, 30);
    t.DayInterval = 9;
    // The days step by 9: 30 December, then 8, 17 and 26 January, 4, 13 and 22 February.
    // CronDayMatches only applies the time fields, so the interval and begin-date tests must be
    // inside the command itself.
    cases.push_back({"every 9 days", t, {"2026-12-30", "2027-01-08", "2027-01-17", "2027-01-26", "2027-02-04",
                                         "2027-02-13", "2027-02-22"}});
  }
  {
    TTaskTrigger t = trigger(TTriggerKind::Weekly, 2026, 12, 16);
    t.WeekInterval = 2;
    t.WeekDays = 2 | 16;  // Monday, Thursday
    // 16 December 2026 is a Wednesday, so the first run is Thursday the 17th. The week of the 21st
    // is skipped, then runs resume on the 28th.
    cases.push_back({"every second week", t,
                     {"2026-12-17", "2026-12-28", "2026-12-31", "2027-01-11", "2027-01-14", "2027-01-25",
                      "2027-01-28", "2027-02-08", "2027-02-11", "2027-02-22", "2027-02-25"}});
  }
  {
    TTaskTrigger t = trigger(TTriggerKind::MonthlyDate, 2026, 12, 1);
    // Bit 0 is day 1 and bit 30 is day 31. Months bit 11 is December and bit 1 is February.
    // February has no 31st, so only 1 February is expected there.
    t.MonthDays = 1 | (1 << 30);
    t.Months = 2048 | 2;  // December, February
    cases.push_back({"days 1 and 31", t, {"2026-12-01", "2026-12-31", "2027-02-01"}});
  }
  {
    TTaskTrigger t = trigger(TTriggerKind::MonthlyDow, 2026, 12, 1);
    // WeekOfMonth 5 means the last such weekday of the month.
    t.WeekOfMonth = 5;
    t.WeekDays = 32;  // Friday
    t.Months = 0xFFF;
    cases.push_back({"last Friday", t, {"2026-12-25", "2027-01-29", "2027-02-26"}});
  }
  {
    TTaskTrigger t = trigger(TTriggerKind::MonthlyDow, 2026, 12, 1);
    t.WeekOfMonth = 2;
    t.WeekDays = 4;  // Tuesday
    // Months 1 is January only, and its second Tuesday in 2027 is the 12th.
    t.Months = 1;
    cases.push_back({"second Tuesday of January", t, {"2027-01-12"}});
  }

  TCrontabScheduler s(sandbox_.Command(), "/opt/rowspill/rowspill");
  // 90 days from 1 December 2026 run through 28 February 2027.
  const sys_days first = sys_days(year(2026) / 12 / 1);
  for (const Case& c : cases) {
    TScheduledTask task = DailyTask(c.what, app);
    task.Trigger = c.trigger;
    // TaskLine is given noon on 1 December as the current time. Every case starts at 09:05, hence
    // "5 9 " at the front.
    const std::string line = s.TaskLine(task, LocalNoon(2026, 12, 1));
    EXPECT_TRUE(StartsText("5 9 ", line)) << line;
    fs::remove(fired);
    // One shell runs the line's command on each day its fields admit.
    std::string script = "export PATH='" + bin.string() + "':$PATH\n";
    for (sys_days day = first; day < first + days(90); day += days(1)) {
      const year_month_day ymd(day);
      // Each command runs in its own subshell, so an exit or cd inside it cannot end or move the
      // rest of the script.
      if (CronDayMatches(line, ymd)) script += "export FAKE_TODAY=" + DateText(ymd) + "\n(\n" + CronCommand(line) + "\n)\n";
    }
    WriteFileBytes(dir_.File("days.sh"), script);
    // Any non-negative status is accepted, since the result is judged by fired.txt alone.
    ASSERT_GE(WaitForProgram(StartProgram("/bin/sh", "/", {dir_.File("days.sh")}), 60), 0);
    std::set<std::string> byNextRun;
    std::set<std::string> byCron;
    for (const std::string& d : Lines(ReadFileBytes(fired))) byCron.insert(d);
    EXPECT_EQ(byCron, c.days) << c.what << "\n" << line;
    // The next-run computation the list shows agrees.
    for (std::time_t t = NextRunTime(c.trigger, LocalNoon(2026, 11, 30)); t != 0 && t < LocalNoon(2027, 3, 1) - 12 * 3600;
         t = NextRunTime(c.trigger, t)) {
      std::tm tm{};
      localtime_r(&t, &tm);
      // Every computed run falls at 09:05 local time.
      EXPECT_EQ(tm.tm_hour * 60 + tm.tm_min, 9 * 60 + 5);
      byNextRun.insert(DateText(year(tm.tm_year + 1900) / (tm.tm_mon + 1) / tm.tm_mday));
    }
    EXPECT_EQ(byNextRun, c.days) << c.what;
  }
}

}  // namespace
}  // namespace rowspill::test
