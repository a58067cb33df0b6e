#include "batch/TaskRunState.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/FileIO.h"
#include "base/StrUtils.h"

namespace rowspill {

namespace {

std::string LogFileArgument(const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (StartsText("logfile=", w)) return Trim(w.substr(8));
  return std::string();
}

// "[yyyy-mm-dd hh:mm:ss.mmm] text": the time, and the text in `text`.
std::time_t LineTime(const std::string& line, std::string& text) {
  int y, mo, d, h, mi, s;
  if (line.size() < 26 || line[0] != '[' ||
      std::sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) {
    text = line;
    return 0;
  }
  const size_t close = line.find("] ");
  text = close == std::string::npos ? std::string() : line.substr(close + 2);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The number after `prefix` in a summary line ("Succeeded 2 tables").
int CountAfter(const std::string& text, const std::string& prefix) {
  if (!StartsText(prefix, text)) return -1;
  return StrToIntDef(SplitList(text.substr(prefix.size()), " ")[0], -1);
}

std::vector<std::string> ProcessArguments(const std::string& pid) {
  std::string bytes;
  FILE* f = std::fopen(("/proc/" + pid + "/cmdline").c_str(), "rb");
  if (!f) return {};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  std::vector<std::string> args;
  for (size_t start = 0, end; start < bytes.size() && (end = bytes.find('\0', start)) != std::string::npos;
       start = end + 1)
    args.push_back(bytes.substr(start, end - start));
  return args;
}

bool IsZombie(const std::string& pid) {
  FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (!f) return true;
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // The state follows the parenthesised command name, which may hold blanks.
  const std::string stat(buf, n);
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

}  // namespace

std::string TaskLogFile(const std::vector<std::string>& command, const std::string& workDir) {
  if (command.empty()) return std::string();
  std::string log = LogFileArgument(command);
  if (log.empty()) {
    // A batch script of this program: "exec <program> ... logfile=<log>".
    std::string script;
    if (ReadRegularFile(command[0], script) == 0 && script.size() < 65536 && StartsText("#!", script)) {
      for (const std::string& line : SplitList(script, "\n")) {
        if (!StartsText("exec ", line)) continue;
        try {
          log = LogFileArgument(SplitCommandLine(line.substr(5)));
        } catch (const std::exception&) {
          // Not a line this program wrote; no log to read.
        }
        if (!log.empty()) break;
      }
    }
  }
  if (!log.empty() && log[0] != '/' && !workDir.empty()) log = workDir + "/" + log;
  return log;
}

std::string StartedLine(const std::string& taskName) { return "Scheduled task \"" + taskName + "\" started"; }

namespace {

// The task's last run in the log has no end line yet.
bool RunUnfinished(const std::string& logText, const std::string& taskName) {
  const std::string mine = StartedLine(taskName);
  std::vector<std::string> lines = SplitList(logText, "\n");
  for (size_t i = lines.size(); i-- > 0;) {
    std::string text;
    LineTime(TrimRight(lines[i]), text);
    if (text == "End Convert" || text == "[info]\tend execute sql.") return false;
    if (text == mine) return true;
  }
  return false;
}

}  // namespace

TTaskRunState LastRunOfLog(const std::string& logText, const std::string& taskName, bool running) {
  TTaskRunState state;
  const std::string mine = StartedLine(taskName);
  std::vector<std::string> lines = SplitList(logText, "\n");
  // The task's last start, and where the next start of any task begins.
  size_t start = lines.size(), end = lines.size();
  bool othersSince = false;
  for (size_t i = lines.size(); i-- > 0;) {
    std::string text;
    const std::time_t t = LineTime(TrimRight(lines[i]), text);
    if (text == mine) {
      state.LastRunTime = t;
      start = i + 1;
      break;
    }
    if (StartsText("Scheduled task \"", text) && EndsText("\" started", text)) {
      end = i;
      othersSince = true;
    }
  }
  if (state.LastRunTime == 0) return state;
  state.Running = running && !othersSince;
  if (state.Running) return state;

  bool finished = false, failedItem = false, problem = false;
  int succeeded = -1, failed = -1;
  for (size_t i = start; i < end; ++i) {
    std::string text;
    LineTime(TrimRight(lines[i]), text);
    if (text == "End Convert" || text == "[info]\tend execute sql.") finished = true;
    if (text == "Convert Failed") failedItem = true;
    if (text == "Stopped" || StartsText("[error]", text) || StartsText("[fatal]", text)) problem = true;
    if (int n = CountAfter(text, "Succeeded "); n >= 0) succeeded = n;
    if (int n = CountAfter(text, "Failed (partly) "); n >= 0) failed = n;
  }
  if (!finished)
    state.LastResult = "Failed";
  else if (succeeded >= 0)  // a run of several items says how many did well
    state.LastResult = failed > 0 ? (succeeded > 0 ? "Partly" : "Failed") : problem ? "Partly" : "Success";
  else
    state.LastResult = failedItem ? "Failed" : problem ? "Partly" : "Success";
  return state;
}

bool IsTaskRunning(const std::vector<std::string>& command, const std::string& logFile) {
  if (command.empty()) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  const std::string self = IntToStr(::getpid());
  bool found = false;
  while (dirent* e = ::readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::vector<std::string> args = ProcessArguments(pid);
    bool match = false;
    for (size_t i = 0; i < args.size() && !match; ++i)
      // The script itself (run directly or by a shell), or the program it
      // became with the task's log file.
      match = (i <= 1 && args[i] == command[0]) || (!logFile.empty() && SameText(args[i].substr(0, 8), "logfile=") &&
                                                    args[i].substr(8) == logFile);
    if (match && !IsZombie(pid)) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

TTaskRunState ReadTaskRunState(const std::string& taskName, const std::vector<std::string>& command,
                               const std::string& workDir) {
  const std::string log = TaskLogFile(command, workDir);
  return ReadTaskRunState(taskName, command, workDir, [&] { return IsTaskRunning(command, log); });
}

TTaskRunState ReadTaskRunState(const std::string& taskName, const std::vector<std::string>& command,
                               const std::string& workDir, const std::function<bool()>& isRunning) {
  const std::string log = TaskLogFile(command, workDir);
  // The processes are looked at before the log is read, so a run that has
  // ended has all its lines in what is read. A run that starts between the
  // two shows its start line without having been seen running and would
  // read as failed: an unfinished run is looked at once more, processes
  // first again.
  for (int attempt = 0;; ++attempt) {
    const bool running = isRunning();
    std::string text;
    if (log.empty() || ReadRegularFile(log, text) != 0) {
      // Without a log only the process tells.
      TTaskRunState state;
      state.Running = running;
      return state;
    }
    TTaskRunState state = LastRunOfLog(text, taskName, running);
    if (attempt > 0 || running || state.LastResult != "Failed" || !RunUnfinished(text, taskName)) return state;
  }
}

}  // namespace rowspill
