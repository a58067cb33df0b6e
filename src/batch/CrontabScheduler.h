// The scheduler backend over the user's crontab.
//
// Each task is one line of the table, marked at its end with a shell
// comment that carries the task's fields ("#rowspill-task:" and their
// base64url form), so the table reads back exactly what the windows
// stored. A disabled task is the same line commented out with "#". Lines
// the user wrote (and marked lines that do not decode) are kept byte for
// byte. Every change reads the table afresh, edits its own lines and hands
// the whole table to the crontab command, which replaces it atomically.
//
// The command runs the application with each argument quoted for the shell
// and every "%" escaped for cron, so names with blanks, quotes or "%" reach
// the program unchanged. What plain cron fields cannot say (a year, every n
// days or weeks, the n-th week day of a month, a later begin date) is added
// as a test before the command, built from `date` only.
//
// Not thread-safe; the crontab command is run synchronously.
#pragma once

#include <string>
#include <vector>

#include "batch/TaskScheduler.h"

namespace rowspill {

class TCrontabScheduler : public TTaskScheduler {
 public:
  // `crontabCommand` is the program and leading arguments that read ("-l")
  // and replace ("-") the table; `ownProgram` is this program's path (a task
  // that starts it gets no task-name argument).
  explicit TCrontabScheduler(std::vector<std::string> crontabCommand = {"crontab"},
                             std::string ownProgram = std::string());

  std::string TargetComputerName() const override;
  // The table can be edited without cron's daemon, but nothing starts.
  std::string ServiceProblem() const override;
  TTriggerSupport TriggerSupport(TTriggerKind kind) const override;
  void Refresh() override;
  const std::vector<TScheduledTask>& Tasks() const override { return tasks_; }
  void SaveTask(const TScheduledTask& task, const std::string& oldName = std::string()) override;
  void DeleteTask(const std::string& name) override;
  void RunTask(const TScheduledTask& task) override;
  TTaskRunState RunState(const TScheduledTask& task) const override;

  // The table line for a task, as of `today` (a begin date after it adds a
  // test). Raises EConvertError when the task cannot be written as a line.
  std::string TaskLine(const TScheduledTask& task, std::time_t today) const;
  // The task a table line holds; false for any other line.
  static bool ParseTaskLine(const std::string& line, TScheduledTask& task);

 private:
  std::vector<std::string> ReadLines() const;
  void WriteLines(const std::vector<std::string>& lines);
  // The line index of the task named `name`, or -1.
  static int FindLine(const std::vector<std::string>& lines, const std::string& name);

  std::vector<std::string> crontab_;
  std::string ownProgram_;
  std::vector<TScheduledTask> tasks_;
};

}  // namespace rowspill
