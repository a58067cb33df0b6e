// The scheduled-task model the task windows work on, and the interface of a
// scheduler backend that stores tasks and starts them.
//
// A task is one program (normally a batch script) started by one trigger.
// Triggers use the numbering and bit masks the task windows show; a backend
// says which kinds it can keep (TriggerSupport) and refuses the others with
// that reason instead of storing something that would run at other times.
//
// Backends are not thread-safe; the windows call them on the main thread.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace rowspill {

enum class TTriggerKind {
  Once = 0,
  Daily = 1,
  Weekly = 2,
  MonthlyDate = 3,
  MonthlyDow = 4,
  AtSystemStart = 5,
  AtLogon = 6,
  OnIdle = 7,
  OnSessionConnect = 8,
  OnSessionDisconnect = 9,
  OnWorkstationLock = 10,
  OnWorkstationUnlock = 11,
};
inline constexpr int TriggerKindCount = 12;

// Week days: Sunday 1, Monday 2 ... Saturday 64. Months: January 1 ...
// December 2048. Month days: day n is 1 << (n - 1). Week of the month:
// 1 first ... 4 fourth, 5 last.
struct TTaskTrigger {
  TTriggerKind Kind = TTriggerKind::Daily;
  int BeginYear = 0, BeginMonth = 0, BeginDay = 0;  // 0: no begin date
  int StartHour = 0, StartMinute = 0;
  int DayInterval = 1;   // Daily
  int WeekInterval = 1;  // Weekly
  int WeekDays = 0;      // Weekly; MonthlyDow: exactly one day
  int MonthDays = 0;     // MonthlyDate
  int Months = 0;        // MonthlyDate, MonthlyDow
  int WeekOfMonth = 1;   // MonthlyDow

  bool operator==(const TTaskTrigger&) const = default;
};

struct TScheduledTask {
  std::string Name;
  std::string ApplicationName;
  // A command line: words split as a POSIX shell would, without expansion.
  std::string Parameters;
  std::string WorkingDirectory;
  std::string Comment;
  std::string Creator;
  bool Enabled = true;
  TTaskTrigger Trigger;

  bool operator==(const TScheduledTask&) const = default;
};

// What a task's last run left behind.
struct TTaskRunState {
  bool Running = false;
  std::time_t LastRunTime = 0;  // 0: never ran (as far as can be seen)
  // "Success", "Partly", "Failed", or empty when unknown.
  std::string LastResult;
};

// Whether a backend can keep a trigger kind, and why not.
struct TTriggerSupport {
  bool Available = true;
  std::string Reason;
};

class TTaskScheduler {
 public:
  virtual ~TTaskScheduler() = default;

  // The machine the tasks run on.
  virtual std::string TargetComputerName() const = 0;
  // Why stored tasks will not start on time (the scheduler's service does
  // not run), or empty.
  virtual std::string ServiceProblem() const { return std::string(); }
  virtual TTriggerSupport TriggerSupport(TTriggerKind kind) const = 0;
  // Reads the tasks again; raises EConvertError when the store cannot be
  // read.
  virtual void Refresh() = 0;
  // The tasks as of the last Refresh, in the store's order.
  virtual const std::vector<TScheduledTask>& Tasks() const = 0;
  // The task of that name as of the last Refresh, or none.
  const TScheduledTask* FindTask(const std::string& name) const;
  // Stores the task: replaces the one named `oldName` (or, when empty, the
  // one of the task's own name) or adds it. Raises EConvertError with the
  // reason when the task cannot be stored (an unavailable trigger kind, a
  // name taken by another task); nothing changes then.
  virtual void SaveTask(const TScheduledTask& task, const std::string& oldName = std::string()) = 0;
  // Removes the task; a task that does not exist is ignored.
  virtual void DeleteTask(const std::string& name) = 0;
  // Starts the task's command now, detached from this process.
  virtual void RunTask(const TScheduledTask& task) = 0;
  // What the task's last run left behind.
  virtual TTaskRunState RunState(const TScheduledTask& task) const = 0;
};

// The trigger's schedule in words ("At 02:30 every day").
std::string ScheduleText(const TTaskTrigger& trigger);
// The first start after `after` (local time); 0 when there is none (a past
// one-time trigger, a start trigger).
std::time_t NextRunTime(const TTaskTrigger& trigger, std::time_t after);
// The reason a trigger's details cannot be used, or empty: a missing date,
// no week day or month checked, numbers out of range.
std::string TriggerProblem(const TTaskTrigger& trigger);

// The status text of a task: "Running", "Disabled", "No more runs", "No
// valid triggers", "Has not run", "Ready".
std::string TaskStatusText(const TScheduledTask& task, const TTaskRunState& state, std::time_t now);

// The login name of the user this program runs as (tasks run as this
// user).
std::string CurrentUserName();

// A local date-time as "yyyy-mm-dd hh:mm", or "Never" for 0.
std::string LocalTimeText(std::time_t t);

// The words of a command line: blanks separate, '...' and "..." quote,
// a backslash outside single quotes keeps the next character. Raises
// EConvertError for an unterminated quote.
std::vector<std::string> SplitCommandLine(const std::string& text);

// The arguments a task starts with: the application, the words of its
// parameters, and, unless the application is this program itself, the task
// name as one more argument.
std::vector<std::string> TaskCommand(const TScheduledTask& task, const std::string& ownProgram);

}  // namespace rowspill
