/*
 * Keeps scheduled tasks in the user's crontab. TaskLine builds one table line per task from cron
 * time fields, shell tests written with date, the quoted command and a trailing comment marker.
 * The task's own fields follow the marker, base64url-encoded. ParseTaskLine decodes only that
 * tail, so a line reads back as the task that was saved whatever its command holds. SaveTask and
 * DeleteTask read the table, find the line with FindLine, write the whole table with WriteLines
 * and then Refresh, so the cached list is read back after each write. RunTask starts the same
 * command at once, detached, after logging the same start line the cron command writes.
 */
#include "batch/CrontabScheduler.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/StrUtils.h"
#include "batch/BatchOptions.h"
#include "batch/ProcessRun.h"
#include "batch/TaskRunState.h"
#include "services/Log.h"

namespace rowspill {

namespace {

// Begins with a blank so that the "#" opens a shell comment after the command; ParseTaskLine takes
// its last occurrence, and the encoded fields after it hold only alphabet symbols.
constexpr std::string_view kMarker = " #rowspill-task:";

// Indexed by a 6-bit value; FromBase64Url searches only the first 64 characters, so the
// terminating NUL is never a symbol.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// base64url without padding: no blank, "#" or "%" that cron or the shell
// would act on.
std::string Base64Url(std::string_view bytes) {
  // Bits are gathered most significant first, and each full group of six is emitted; only the low
  // `count` bits matter, so bits shifted out the top do no harm. One byte gives 8 bits, which is
  // one symbol with 2 bits left, and the last step pads those with four zero bits into a second
  // symbol; so 1 byte gives 2 symbols, 2 bytes give 3 and 3 bytes give exactly 4.
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kBase64[(bits >> count) & 63];
    }
  }
  if (count > 0) out += kBase64[(bits << (6 - count)) & 63];
  return out;
}

// Any character outside the alphabet rejects the whole text, and bits left after the last full
// byte (Base64Url's zero padding) are dropped: 3 symbols are 18 bits, so 2 bytes with 2 bits to
// spare.
bool FromBase64Url(std::string_view text, std::string& bytes) {
  bytes.clear();
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const char* p = std::char_traits<char>::find(kBase64, 64, c);
    if (!p) return false;
    bits = (bits << 6) | static_cast<unsigned>(p - kBase64);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return true;
}

// One "key=value" per line; a backslash and a line break in a value are
// written as "\\" and "\n".
std::string EscapeValue(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// A backslash before "n" or "r" gives that control character and before anything else gives that
// character, so "\\" gives one backslash; a lone backslash at the very end is kept.
std::string UnescapeValue(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// ReadFields reads these keys back; splitting on line breaks works there only because EscapeValue
// removed them from the values.
std::string Fields(const TScheduledTask& task) {
  const TTaskTrigger& t = task.Trigger;
  std::string s;
  auto add = [&s](const char* key, const std::string& value) { s += std::string(key) + "=" + EscapeValue(value) + "\n"; };
  add("name", task.Name);
  add("application", task.ApplicationName);
  add("parameters", task.Parameters);
  add("workdir", task.WorkingDirectory);
  add("comment", task.Comment);
  add("creator", task.Creator);
  add("kind", IntToStr(static_cast<int>(t.Kind)));
  add("begin", IntToStr(t.BeginYear) + "-" + TwoDigits(t.BeginMonth) + "-" + TwoDigits(t.BeginDay));
  add("start", TwoDigits(t.StartHour) + ":" + TwoDigits(t.StartMinute));
  add("dayinterval", IntToStr(t.DayInterval));
  add("weekinterval", IntToStr(t.WeekInterval));
  add("weekdays", IntToStr(t.WeekDays));
  add("monthdays", IntToStr(t.MonthDays));
  add("months", IntToStr(t.Months));
  add("weekofmonth", IntToStr(t.WeekOfMonth));
  return s;
}

bool ReadFields(const std::string& text, TScheduledTask& task) {
  std::map<std::string, std::string> v;
  // A line without "=" is ignored, a repeated key keeps its last value, and the split is at the
  // first "=", so a value may itself hold "=".
  for (const std::string& line : SplitList(text, "\n")) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = UnescapeValue(std::string_view(line).substr(eq + 1));
  }
  // v[] inserts a missing key as an empty string, so a missing key reads as empty below; a record
  // without a name is not a task.
  if (v["name"].empty()) return false;
  // Built in a local copy and moved into `task` only at the end, so a rejected record leaves
  // `task` as it was; Enabled is set by ParseTaskLine, not here.
  TScheduledTask t;
  t.Name = v["name"];
  t.ApplicationName = v["application"];
  t.Parameters = v["parameters"];
  t.WorkingDirectory = v["workdir"];
  t.Comment = v["comment"];
  t.Creator = v["creator"];
  const int kind = StrToIntDef(v["kind"], -1);
  if (kind < 0 || kind >= TriggerKindCount) return false;
  t.Trigger.Kind = static_cast<TTriggerKind>(kind);
  if (std::sscanf(v["begin"].c_str(), "%d-%d-%d", &t.Trigger.BeginYear, &t.Trigger.BeginMonth, &t.Trigger.BeginDay) != 3)
    return false;
  if (std::sscanf(v["start"].c_str(), "%d:%d", &t.Trigger.StartHour, &t.Trigger.StartMinute) != 2) return false;
  // Missing interval and mask keys do not reject the record; StrToIntDef gets 1 as its default for
  // the intervals and the week of the month, and 0 for the masks.
  t.Trigger.DayInterval = StrToIntDef(v["dayinterval"], 1);
  t.Trigger.WeekInterval = StrToIntDef(v["weekinterval"], 1);
  t.Trigger.WeekDays = StrToIntDef(v["weekdays"], 0);
  t.Trigger.MonthDays = StrToIntDef(v["monthdays"], 0);
  t.Trigger.Months = StrToIntDef(v["months"], 0);
  t.Trigger.WeekOfMonth = StrToIntDef(v["weekofmonth"], 1);
  task = std::move(t);
  return true;
}

// A word for the shell inside a crontab line: single-quoted, and each "%"
// (which cron would turn into a line break) written as \% between the
// quotes, where no other backslash can come before it.
std::string CronWord(const std::string& text) { return ReplaceAll(ShellQuote(text), "%", "'\\%'"); }

// A list of the set bits of `mask` as cron numbers (bit i is `first` + i).
std::string BitList(int mask, int bitCount, int first) {
  // Mask 5 with 7 bits from 0 gives "0,2", which is Sunday and Tuesday in cron's week-day numbers;
  // with 31 bits from 1, bit 0 is day 1.
  std::vector<std::string> out;
  for (int i = 0; i < bitCount; ++i)
    if (mask & (1 << i)) out.push_back(IntToStr(first + i));
  return JoinList(out, ",");
}

int64_t DayNumber(int y, int m, int d) {
  using namespace std::chrono;
  // Days since the Unix epoch, taken from the calendar date alone with no time zone, so two dates
  // differ by exactly their day count; DaysSince builds the same count in the shell.
  return sys_days(year_month_day(year(y), month(m), day(d))).time_since_epoch().count();
}

// The shell text that sets d to the days from `firstDay` to today (local
// calendar days, so daylight saving does not shift it).
std::string DaysSince(int64_t firstDay) {
  // date +%F gives today's local date; reading that date back as UTC midnight and dividing by
  // 86400 gives DayNumber's count. Each "%" is "\%" because this text enters the crontab line
  // without CronWord. If firstDay is 6 days before today, d is 6.
  return "d=$(( $(date -u -d \"$(date +\\%F)\" +\\%s) / 86400 - " + IntToStr(firstDay) + " )) && ";
}

void CheckOneLine(const std::string& what, const std::string& value) {
  // A line break would end the crontab entry early and leave the rest as a line of its own.
  if (value.find_first_of("\r\n") != std::string::npos)
    throw EConvertError("The " + what + " cannot hold a line break in a scheduled task.");
}

}  // namespace

TCrontabScheduler::TCrontabScheduler(std::vector<std::string> crontabCommand, std::string ownProgram)
    : crontab_(std::move(crontabCommand)), ownProgram_(ownProgram.empty() ? RunningProgramPath() : std::move(ownProgram)) {}

std::string TCrontabScheduler::TargetComputerName() const {
  // Zeroed, with one byte less passed to gethostname, so the name stays NUL-terminated even when
  // it is cut short.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::string TCrontabScheduler::ServiceProblem() const {
  DIR* proc = ::opendir("/proc");
  // Without a readable /proc nothing can be checked, so no problem is reported.
  if (!proc) return std::string();
  bool found = false;
  while (dirent* e = ::readdir(proc)) {
    const std::string pid = e->d_name;
    // Only numeric entries are processes; each comm file holds the command name with a line break
    // after it, hence Trim.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm;
    if (ReadRegularFile("/proc/" + pid + "/comm", comm) != 0) continue;
    comm = Trim(comm);
    if (comm == "cron" || comm == "crond") {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found ? std::string()
               : "Task Scheduler service is not running. No cron daemon runs on this computer, so tasks start only "
                 "with Run.";
}

TTriggerSupport TCrontabScheduler::TriggerSupport(TTriggerKind kind) const {
  switch (kind) {
    case TTriggerKind::AtLogon:
      return {false, "cron cannot start a task when a user logs on."};
    case TTriggerKind::OnIdle:
      return {false, "cron cannot tell when the computer is idle."};
    case TTriggerKind::OnSessionConnect:
    case TTriggerKind::OnSessionDisconnect:
    case TTriggerKind::OnWorkstationLock:
    case TTriggerKind::OnWorkstationUnlock:
      return {false, "cron does not see user sessions connect, disconnect, lock or unlock."};
    default:
      return {};
  }
}

std::string TCrontabScheduler::TaskLine(const TScheduledTask& task, std::time_t today) const {
  // The checks come before anything is built: the name, line breaks in each text field, the
  // application, whether cron can express the trigger kind, and then TriggerProblem on the
  // trigger's values.
  if (Trim(task.Name).empty()) throw EConvertError("Please enter the task name.");
  CheckOneLine("task name", task.Name);
  CheckOneLine("application", task.ApplicationName);
  CheckOneLine("parameters", task.Parameters);
  CheckOneLine("work dir", task.WorkingDirectory);
  CheckOneLine("comment", task.Comment);
  CheckOneLine("creator", task.Creator);
  if (Trim(task.ApplicationName).empty()) throw EConvertError("Please enter the application to run.");
  const TTriggerSupport support = TriggerSupport(task.Trigger.Kind);
  if (!support.Available) throw EConvertError(support.Reason);
  if (std::string problem = TriggerProblem(task.Trigger); !problem.empty()) throw EConvertError(problem);

  const TTaskTrigger& t = task.Trigger;
  std::tm now{};
  // The local calendar date of `today`; a BeginYear of 0 or less means no begin date and counts as
  // today.
  localtime_r(&today, &now);
  const int64_t todayNumber = DayNumber(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  const int64_t begin = t.BeginYear > 0 ? DayNumber(t.BeginYear, t.BeginMonth, t.BeginDay) : todayNumber;
  const std::string beginStamp = IntToStr(t.BeginYear) + TwoDigits(t.BeginMonth) + TwoDigits(t.BeginDay);
  // A begin date still ahead is enforced by comparing yyyymmdd numbers, which order like the
  // dates; a begin date of today or earlier adds no test.
  const std::string beginTest = begin > todayNumber ? "[ $(date +\\%Y\\%m\\%d) -ge " + beginStamp + " ] && " : "";
  const std::string at = IntToStr(t.StartMinute) + " " + IntToStr(t.StartHour) + " ";

  std::string when, test;
  switch (t.Kind) {
    case TTriggerKind::Once:
      // Cron has no year field, so the line matches that day and month each year and the test lets
      // only the begin year through.
      when = at + IntToStr(t.BeginDay) + " " + IntToStr(t.BeginMonth) + " *";
      test = "[ $(date +\\%Y) -eq " + IntToStr(t.BeginYear) + " ] && ";
      break;
    case TTriggerKind::Daily:
      when = at + "* * *";
      // Days are counted from the begin day, and before it d is negative and fails the first test;
      // with DayInterval 3 the task runs when d is 0, 3, 6 and so on.
      test = t.DayInterval == 1
                 ? beginTest
                 : DaysSince(begin) + "[ $d -ge 0 ] && [ $(( d \\% " + IntToStr(t.DayInterval) + " )) -eq 0 ] && ";
      break;
    case TTriggerKind::Weekly: {
      when = at + "* * " + BitList(t.WeekDays, 7, 0);
      // Weeks count from the Sunday that starts the begin date's week.
      std::tm b{};
      // mktime fills tm_wday for the begin date, and noon with tm_isdst -1 keeps a daylight saving
      // change from moving it to another day; begin - tm_wday is then that Sunday's day number.
      b.tm_year = t.BeginYear - 1900;
      b.tm_mon = t.BeginMonth - 1;
      b.tm_mday = t.BeginDay;
      b.tm_hour = 12;
      b.tm_isdst = -1;
      std::mktime(&b);
      test = beginTest;
      // In the shell, d / 7 % n is (d / 7) % n, the whole weeks since that Sunday modulo n; with
      // WeekInterval 2, weeks 0, 2, 4 and so on run.
      if (t.WeekInterval > 1)
        test += DaysSince(begin - b.tm_wday) + "[ $(( d / 7 \\% " + IntToStr(t.WeekInterval) + " )) -eq 0 ] && ";
      break;
    }
    case TTriggerKind::MonthlyDate:
      // Bit i of MonthDays is day i+1 and bit i of Months is month i+1; the week-day field is "*",
      // so the date alone decides.
      when = at + BitList(t.MonthDays, 31, 1) + " " + BitList(t.Months, 12, 1) + " *";
      test = beginTest;
      break;
    case TTriggerKind::MonthlyDow: {
      // cron starts a line when either the day of the month or the week day
      // matches; so the days stay in the line and the week day is tested.
      const std::string days =
          t.WeekOfMonth == 5 ? "22-31" : IntToStr((t.WeekOfMonth - 1) * 7 + 1) + "-" + IntToStr(t.WeekOfMonth * 7);
      when = at + days + " " + BitList(t.Months, 12, 1) + " *";
      // Only the lowest set bit of WeekDays is used, with 0 for Sunday as in date +%w.
      int wd = 0;
      while (!(t.WeekDays & (1 << wd))) ++wd;
      test = beginTest + "[ $(date +\\%w) -eq " + IntToStr(wd) + " ] && ";
      if (t.WeekOfMonth == 5) test += "[ $(date -d '7 days' +\\%-d) -le 7 ] && ";
      break;
    }
    case TTriggerKind::AtSystemStart:
      when = "@reboot";
      break;
    default:
      throw EConvertError("This trigger cannot be scheduled.");
  }

  std::string command;
  // Joined with &&, so the command does not run when the folder cannot be entered.
  if (!task.WorkingDirectory.empty()) command = "cd " + CronWord(task.WorkingDirectory) + " && ";
  const std::vector<std::string> args = TaskCommand(task, ownProgram_);
  std::vector<std::string> words;
  // Each argument is quoted on its own and reaches the program as one word. With a known log file,
  // printf writes "[date time.000] ", StartedLine's text and CR LF, the form LineTime reads, and
  // the brace group runs the program after it even if that append fails.
  for (const std::string& a : args) words.push_back(CronWord(a));
  // The start goes into the run's log first, in the log's own line form,
  // so the task list can tell this run's lines from earlier ones.
  if (const std::string log = TaskLogFile(args, task.WorkingDirectory); !log.empty())
    command += "{ printf '\\%s \\%s\\r\\n' \"$(date '+[\\%F \\%T.000]')\" " + CronWord(StartedLine(task.Name)) + " >> " +
               CronWord(log) + "; " + JoinList(words, " ") + "; }";
  else
    command += JoinList(words, " ");
  // The schedule fields, the tests joined by &&, the command, then the marker and the encoded
  // fields, which the shell treats as a comment.
  std::string line = when + " " + test + command + std::string(kMarker) + Base64Url(Fields(task));
  // A disabled task stays as a comment line that cron skips but ParseTaskLine still reads.
  return task.Enabled ? line : "#" + line;
}

bool TCrontabScheduler::ParseTaskLine(const std::string& line, TScheduledTask& task) {
  // A line without the marker, or whose tail does not decode to a record with a name, a valid
  // kind, a begin date and a start time, counts as the user's line.
  const size_t marker = line.rfind(kMarker);
  if (marker == std::string::npos) return false;
  std::string fields;
  if (!FromBase64Url(std::string_view(line).substr(marker + kMarker.size()), fields)) return false;
  if (!ReadFields(fields, task)) return false;
  task.Enabled = !StartsText("#", TrimLeft(line));
  return true;
}

std::vector<std::string> TCrontabScheduler::ReadLines() const {
  std::vector<std::string> argv = crontab_;
  argv.push_back("-l");
  const TCommandResult r = RunCommand(argv);
  if (r.ExitStatus != 0) {
    // An empty table is not an error; crontab says so on standard error.
    if (r.Err.find("no crontab for") != std::string::npos) return {};
    throw EConvertError("The crontab could not be read: " + Trim(r.Err.empty() ? r.Out : r.Err));
  }
  std::vector<std::string> lines = SplitList(r.Out, "\n");
  // crontab -l ends the table with a line break, which would leave an empty last element; without
  // dropping it, each save would add a blank line.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void TCrontabScheduler::WriteLines(const std::vector<std::string>& lines) {
  std::string text;
  // Each line, the last one too, ends with a line break, and the table reaches crontab on standard
  // input through "-".
  for (const std::string& l : lines) text += l + "\n";
  std::vector<std::string> argv = crontab_;
  argv.push_back("-");
  const TCommandResult r = RunCommand(argv, text);
  if (r.ExitStatus != 0)
    throw EConvertError("The crontab could not be written: " + Trim(r.Err.empty() ? r.Out : r.Err));
}

int TCrontabScheduler::FindLine(const std::vector<std::string>& lines, const std::string& name) {
  TScheduledTask t;
  for (size_t i = 0; i < lines.size(); ++i)
    if (ParseTaskLine(lines[i], t) && t.Name == name) return static_cast<int>(i);
  return -1;
}

void TCrontabScheduler::Refresh() {
  std::vector<TScheduledTask> tasks;
  for (const std::string& line : ReadLines()) {
    TScheduledTask t;
    if (!ParseTaskLine(line, t)) continue;
    // A second line of a name already listed is left to the user.
    bool seen = false;
    // Only the first line of a name is listed, the same line FindLine edits and deletes.
    for (const TScheduledTask& other : tasks) seen = seen || other.Name == t.Name;
    if (!seen) tasks.push_back(std::move(t));
  }
  tasks_ = std::move(tasks);
}

void TCrontabScheduler::SaveTask(const TScheduledTask& task, const std::string& oldName) {
  // Built first, so a task that TaskLine rejects raises before the table is read or written.
  const std::string line = TaskLine(task, std::time(nullptr));
  std::vector<std::string> lines = ReadLines();
  // Without oldName the task replaces the line with its own name or is appended; on a rename the
  // old line is replaced, the new name must not already exist, and an old name that is not found
  // appends the task.
  const int at = FindLine(lines, oldName.empty() ? task.Name : oldName);
  if (!oldName.empty() && oldName != task.Name && FindLine(lines, task.Name) >= 0)
    throw EConvertError("A task with the name " + task.Name + " already exists.");
  if (at >= 0)
    lines[static_cast<size_t>(at)] = line;
  else
    lines.push_back(line);
  WriteLines(lines);
  Refresh();
}

void TCrontabScheduler::DeleteTask(const std::string& name) {
  std::vector<std::string> lines = ReadLines();
  const int at = FindLine(lines, name);
  if (at < 0) return;
  lines.erase(lines.begin() + at);
  WriteLines(lines);
  Refresh();
}

void TCrontabScheduler::RunTask(const TScheduledTask& task) {
  const std::vector<std::string> args = TaskCommand(task, ownProgram_);
  if (const std::string log = TaskLogFile(args, task.WorkingDirectory); !log.empty()) {
    try {
      // The start line the cron command also writes, so RunState sees this run like a scheduled
      // one.
      AppendLogLine(log, StartedLine(task.Name));
    } catch (const std::exception&) {
      // The run reports an unwritable log itself.
    }
  }
  // In the home folder when no work dir is set, as cron starts it.
  std::string dir = task.WorkingDirectory;
  if (dir.empty()) {
    const char* home = std::getenv("HOME");
    // getpwuid is asked only when HOME is unset, and "/" is used when neither gives a folder.
    const passwd* pw = home ? nullptr : ::getpwuid(::geteuid());
    dir = home ? home : pw ? pw->pw_dir : "/";
  }
  StartDetached(args, dir);
}

TTaskRunState TCrontabScheduler::RunState(const TScheduledTask& task) const {
  return ReadTaskRunState(task.Name, TaskCommand(task, ownProgram_), task.WorkingDirectory);
}

}  // namespace rowspill
