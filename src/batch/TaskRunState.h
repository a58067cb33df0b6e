// What a task's runs leave behind, read from the log file of the headless
// run it starts.
//
// Every start through the scheduler (a timed start or "Run now") first
// appends one line, StartedLine, naming the task to that log; the lines
// from the task's last such line to the next start of any task are its
// last run. It is running while a process started with that log file (or
// with the task's script) is alive and no other task started since.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/TaskScheduler.h"

namespace rowspill {

// The text of the line a scheduled start of the task writes before the
// run's own lines.
std::string StartedLine(const std::string& taskName);

// The log file the command's run writes: its own "logfile=" argument, or the
// one on the exec line of the batch script it starts; empty when unknown.
// A relative name is taken from `workDir`.
std::string TaskLogFile(const std::vector<std::string>& command, const std::string& workDir);

// The last run's start time and result in a log's text. The result is
// "Failed" when nothing was converted (an error before or instead of the
// export, or a run that never finished), "Partly" when some of it failed or
// it was stopped, else "Success".
// `running`: whether a process of the log's runs is alive.
TTaskRunState LastRunOfLog(const std::string& logText, const std::string& taskName, bool running);

// Whether a process runs the command's program with that log file or runs
// its script.
bool IsTaskRunning(const std::vector<std::string>& command, const std::string& logFile);

TTaskRunState ReadTaskRunState(const std::string& taskName, const std::vector<std::string>& command,
                               const std::string& workDir);
// The same with the process check given (tests play a run that starts or
// ends between the check and the reading of the log).
TTaskRunState ReadTaskRunState(const std::string& taskName, const std::vector<std::string>& command,
                               const std::string& workDir, const std::function<bool()>& isRunning);

}  // namespace rowspill
