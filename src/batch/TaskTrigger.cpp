/*
 * Checks the details of scheduled-task triggers, describes them in words, finds their next start,
 * gives a task's status and turns a task's parameters into the words of its command. Day
 * arithmetic uses std::chrono calendar types, and the local time of day comes from mktime.
 * NextRunTime first requires TriggerProblem to pass, because StartsOn divides by the intervals and
 * counts from the begin date. It then walks forward a day at a time, asking StartsOn about each
 * day. TaskStatusText combines TriggerProblem and NextRunTime, and TaskCommand builds on
 * SplitCommandLine.
 */
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "batch/TaskScheduler.h"

namespace rowspill {

namespace {

using namespace std::chrono;

// Indexed by bit number, so bit 0 is Sunday, which matches both the mask numbering and
// weekday::c_encoding().
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by WeekOfMonth - 1, so 5 reads "last".
const char* const kWeekNames[] = {"first", "second", "third", "fourth", "last"};

// Pads to two digits: 5 gives "05", 12 gives "12".
std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::string DateText(int y, int m, int d) { return IntToStr(y) + "-" + TwoDigits(m) + "-" + TwoDigits(d); }

// ok() rejects months outside 1..12 and days that month lacks; 2023-02-29, for example, fails. The
// year check is needed because chrono accepts year 0, which is the field's "no begin date"
// default.
bool HasBeginDate(const TTaskTrigger& t) {
  return year_month_day(year(t.BeginYear), month(t.BeginMonth), day(t.BeginDay)).ok() && t.BeginYear > 0;
}

// Meaningful only when HasBeginDate holds; TriggerProblem demands that for every kind StartsOn
// uses it with.
sys_days BeginDays(const TTaskTrigger& t) {
  return sys_days(year_month_day(year(t.BeginYear), month(t.BeginMonth), day(t.BeginDay)));
}

// The names of the bits set in `mask`, joined by ", ".
template <size_t N>
std::string MaskNames(int mask, const char* const (&names)[N]) {
  // Bit i takes names[i], and bits at or above N are ignored: mask 0x22 (Monday 2, Friday 32)
  // gives "Monday, Friday".
  std::vector<std::string> out;
  for (size_t i = 0; i < N; ++i)
    if (mask & (1 << i)) out.push_back(names[i]);
  return JoinList(out, ", ");
}

std::string MonthDayList(int mask) {
  std::vector<std::string> out;
  // Day n is bit n - 1, so mask 0x5 gives "1, 3".
  for (int d = 1; d <= 31; ++d)
    if (mask & (1 << (d - 1))) out.push_back(IntToStr(d));
  return JoinList(out, ", ");
}

std::string MonthsText(int mask) {
  // All twelve month bits give "every month"; otherwise the names are listed, so 0x401 gives "Jan,
  // Nov".
  return (mask & 0xFFF) == 0xFFF ? "every month" : MaskNames(mask, kMonthNames);
}

// Gives the index of the only set bit among bits 0..30, else -1: 0x8 gives 3, while 0 and 0x6 both
// give -1.
int SingleBit(int mask) {
  for (int i = 0; i < 31; ++i)
    if (mask == (1 << i)) return i;
  return -1;
}

// Whether the trigger starts on that day (its time aside).
bool StartsOn(const TTaskTrigger& t, sys_days day) {
  const year_month_day ymd(day);
  // c_encoding counts Sunday as 0, which is the bit numbering of WeekDays.
  const int wd = static_cast<int>(weekday(day).c_encoding());
  const int m = static_cast<int>(unsigned(ymd.month()));
  const int d = static_cast<int>(unsigned(ymd.day()));
  // No day before the begin date ever starts, so the counts below are never negative.
  if (HasBeginDate(t) && day < BeginDays(t)) return false;
  switch (t.Kind) {
    case TTriggerKind::Once:
      return day == BeginDays(t);
    case TTriggerKind::Daily:
      // Counts days from the begin date: with a begin on the 1st and interval 3, it starts on the
      // 1st, 4th, 7th and so on. It needs DayInterval >= 1, which TriggerProblem enforces.
      return ((day - BeginDays(t)).count() % t.DayInterval) == 0;
    case TTriggerKind::Weekly: {
      if (!(t.WeekDays & (1 << wd))) return false;
      // Weeks are counted from the Sunday on or before the begin date. With a begin on Wednesday
      // the 3rd and interval 2, the weeks starting Sunday the 1st, the 15th and so on qualify.
      const sys_days weekStart = BeginDays(t) - days(weekday(BeginDays(t)).c_encoding());
      return (((day - weekStart).count() / 7) % t.WeekInterval) == 0;
    }
    case TTriggerKind::MonthlyDate:
      // A day bit the month lacks, such as 31 in April, simply never matches.
      return (t.Months & (1 << (m - 1))) && (t.MonthDays & (1 << (d - 1)));
    case TTriggerKind::MonthlyDow: {
      if (!(t.Months & (1 << (m - 1))) || !(t.WeekDays & (1 << wd))) return false;
      // The last one: a week later it is another month.
      if (t.WeekOfMonth == 5) return year_month_day(day + days(7)).month() != ymd.month();
      // Days 1 to 7 make week 1 and days 8 to 14 week 2; the 22nd gives 21 / 7 + 1 = 4.
      return (d - 1) / 7 + 1 == t.WeekOfMonth;
    }
    default:
      // Event triggers never start on a calendar day.
      return false;
  }
}

}  // namespace

// Returns the first problem found: the time, then the begin date for the calendar kinds, then the
// fields of that kind. Masks count only their real bits: 0x7F for seven days, 0x7FFFFFFF for 31
// days and 0xFFF for twelve months. Event kinds need only a valid time.
std::string TriggerProblem(const TTaskTrigger& t) {
  if (t.StartHour < 0 || t.StartHour > 23 || t.StartMinute < 0 || t.StartMinute > 59) return "The start time is not valid.";
  switch (t.Kind) {
    case TTriggerKind::Once:
    case TTriggerKind::Daily:
    case TTriggerKind::Weekly:
    case TTriggerKind::MonthlyDate:
    case TTriggerKind::MonthlyDow:
      if (!HasBeginDate(t)) return "The start date is not valid.";
      break;
    default:
      break;
  }
  switch (t.Kind) {
    case TTriggerKind::Daily:
      if (t.DayInterval < 1 || t.DayInterval > 365) return "The day interval must be between 1 and 365.";
      break;
    case TTriggerKind::Weekly:
      if (t.WeekInterval < 1 || t.WeekInterval > 52) return "The week interval must be between 1 and 52.";
      if ((t.WeekDays & 0x7F) == 0) return "Please check at least one week day.";
      break;
    case TTriggerKind::MonthlyDate:
      if ((t.MonthDays & 0x7FFFFFFF) == 0) return "Please choose a day of the month.";
      if ((t.Months & 0xFFF) == 0) return "Please check at least one month.";
      break;
    case TTriggerKind::MonthlyDow:
      if (SingleBit(t.WeekDays & 0x7F) < 0) return "Please choose one week day.";
      if (t.WeekOfMonth < 1 || t.WeekOfMonth > 5) return "Please choose the week of the month.";
      if ((t.Months & 0xFFF) == 0) return "Please check at least one month.";
      break;
    default:
      break;
  }
  return std::string();
}

std::string ScheduleText(const TTaskTrigger& t) {
  const std::string at = "At " + TwoDigits(t.StartHour) + ":" + TwoDigits(t.StartMinute);
  // The begin date is added only when valid; Once prints its date on its own instead.
  const std::string starting = HasBeginDate(t) ? ", starting " + DateText(t.BeginYear, t.BeginMonth, t.BeginDay) : "";
  switch (t.Kind) {
    case TTriggerKind::Once:
      return at + " on " + DateText(t.BeginYear, t.BeginMonth, t.BeginDay);
    case TTriggerKind::Daily:
      return at + (t.DayInterval == 1 ? " every day" : " every " + IntToStr(t.DayInterval) + " days") + starting;
    case TTriggerKind::Weekly:
      return at + " every " + MaskNames(t.WeekDays, kDayNames) +
             (t.WeekInterval == 1 ? " of every week" : " of every " + IntToStr(t.WeekInterval) + " weeks") + starting;
    case TTriggerKind::MonthlyDate:
      return at + " on day " + MonthDayList(t.MonthDays) + " of " + MonthsText(t.Months) + starting;
    case TTriggerKind::MonthlyDow: {
      const int wd = SingleBit(t.WeekDays & 0x7F);
      // An out-of-range week falls back to "first", and "?" stands for a mask with no single day,
      // so an unchecked trigger still gets text.
      const int week = t.WeekOfMonth >= 1 && t.WeekOfMonth <= 5 ? t.WeekOfMonth - 1 : 0;
      return at + " on the " + kWeekNames[week] + " " + (wd >= 0 ? kDayNames[wd] : "?") + " of " +
             MonthsText(t.Months) + starting;
    }
    case TTriggerKind::AtSystemStart:
      return "At system startup";
    case TTriggerKind::AtLogon:
      return "At logon";
    case TTriggerKind::OnIdle:
      return "When idle";
    case TTriggerKind::OnSessionConnect:
      return "On connection to user session";
    case TTriggerKind::OnSessionDisconnect:
      return "On disconnect from user session";
    case TTriggerKind::OnWorkstationLock:
      return "On workstation lock";
    case TTriggerKind::OnWorkstationUnlock:
      return "On workstation unlock";
  }
  // Reached only for a Kind outside the enumerators.
  return std::string();
}

std::time_t NextRunTime(const TTaskTrigger& t, std::time_t after) {
  // Only the calendar kinds (0..4) with no problem are searched, which gives StartsOn its
  // preconditions.
  if (static_cast<int>(t.Kind) > static_cast<int>(TTriggerKind::MonthlyDow) || !TriggerProblem(t).empty()) return 0;
  std::tm now{};
  localtime_r(&after, &now);
  // Starts from the local calendar day of `after`, so a start later that same day counts.
  sys_days day = sys_days(year_month_day(year(now.tm_year + 1900), month(now.tm_mon + 1), std::chrono::day(now.tm_mday)));
  // Long enough for any interval and for a 31st or a fifth week day that
  // comes only in some months; a one-time trigger ends sooner.
  for (int i = 0; i < 800; ++i, day += days(1)) {
    if (!StartsOn(t, day)) continue;
    const year_month_day ymd(day);
    std::tm start{};
    start.tm_year = int(ymd.year()) - 1900;
    start.tm_mon = int(unsigned(ymd.month())) - 1;
    start.tm_mday = int(unsigned(ymd.day()));
    start.tm_hour = t.StartHour;
    start.tm_min = t.StartMinute;
    start.tm_isdst = -1;
    // tm_isdst -1 lets mktime decide daylight saving for that date.
    const std::time_t when = std::mktime(&start);
    // A start at or before `after` is passed over. With `after` at 14:00 and a start at 02:30,
    // today is skipped and the search finds the next matching day.
    if (when > after) return when;
  }
  return 0;
}

std::string CurrentUserName() {
  // Uses the effective uid's passwd entry, then $USER, then empty.
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : std::string();
}

std::string LocalTimeText(std::time_t t) {
  // 0 is the "never ran" value of TTaskRunState.
  if (t == 0) return "Never";
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// Order matters: a running task shows "Running" even when disabled. AtSystemStart is exempt from
// "No more runs" because NextRunTime gives 0 for it.
std::string TaskStatusText(const TScheduledTask& task, const TTaskRunState& state, std::time_t now) {
  if (state.Running) return "Running";
  if (!task.Enabled) return "Disabled";
  if (!TriggerProblem(task.Trigger).empty()) return "No valid triggers";
  if (task.Trigger.Kind != TTriggerKind::AtSystemStart && NextRunTime(task.Trigger, now) == 0) return "No more runs";
  if (state.LastRunTime == 0) return "Has not run";
  return "Ready";
}

// Quoted parts join the text next to them into one word: a'b c'd gives "ab cd", and '' alone gives
// an empty word because inWord is set. A backslash as the last character falls through and is kept
// literally.
std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) throw EConvertError("The parameters have an unterminated ' quote.");
      word.append(text, i + 1, end - i - 1);
      i = end;
      inWord = true;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Inside double quotes a backslash escapes only these, as in sh.
        if (text[j] == '\\' && j + 1 < text.size() && std::string_view("\"\\$`").find(text[j + 1]) != std::string_view::npos) ++j;
        word += text[j];
      }
      // Reaching the end means no closing quote was found.
      if (j >= text.size()) throw EConvertError("The parameters have an unterminated \" quote.");
      i = j;
      inWord = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A blank ends a word only if one began, so runs of blanks yield no empty words.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> TaskCommand(const TScheduledTask& task, const std::string& ownProgram) {
  std::vector<std::string> args{task.ApplicationName};
  for (std::string& w : SplitCommandLine(task.Parameters)) args.push_back(std::move(w));
  // An empty ownProgram never matches, so the task name is appended then.
  if (ownProgram.empty() || task.ApplicationName != ownProgram) args.push_back(task.Name);
  return args;
}

// Finds the first exact, case-sensitive name match. The pointer points into the vector Tasks()
// returns, so it stays usable only while that vector is unchanged.
const TScheduledTask* TTaskScheduler::FindTask(const std::string& name) const {
  for (const TScheduledTask& t : Tasks())
    if (t.Name == name) return &t;
  return nullptr;
}

}  // namespace rowspill
