/*
 * Implements loggers, appenders and the log-file line writer. TLogger::Log sends a message to the
 * calling thread's capture if one is installed. Otherwise it takes a process-wide recursive lock,
 * formats the line once and passes it to each appender whose threshold allows the level. File
 * appenders write through WriteLogLine, which tries AppendLogLine for each file name until it
 * first fails and then sends that file's lines to standard error. The memory appender behind
 * TDebugHelper is attached to "Global" when that logger is created.
 */
#include "services/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/StrUtils.h"

namespace rowspill {

namespace {

const char* Tag(TLogLevel level) {
  switch (level) {
    case TLogLevel::Debug: return "[debug]\t";
    case TLogLevel::Info: return "[info]\t";
    case TLogLevel::Warn: return "[warn]\t";
    case TLogLevel::Error: return "[error]\t";
    case TLogLevel::Fatal: return "[fatal]\t";
  }
  // Reached only for a value outside the five named levels.
  return "";
}

std::mutex& LineWriterLock() {
  static std::mutex m;
  return m;
}

// Always writes two digits, so 7 gives "07"; for 100 or more only the last two digits appear.
void Put2(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}

// Atomic because the separator can be set while another thread is formatting a stamp.
std::atomic<char>& TimeSeparator() {
  static std::atomic<char> separator{':'};
  return separator;
}

}  // namespace

void SetLogTimeSeparator(char separator) { TimeSeparator() = separator; }

std::string LogTimeStamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // Milliseconds within the current second (0..999), taken from the same instant as the seconds so
  // the two agree.
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::string s;
  // 23 is the length of "yyyy-mm-dd hh:mm:ss:zzz" with a four-digit year.
  s.reserve(23);
  s += IntToStr(tm.tm_year + 1900);
  s += '-';
  Put2(s, tm.tm_mon + 1);
  s += '-';
  Put2(s, tm.tm_mday);
  s += ' ';
  const char sep = TimeSeparator();
  Put2(s, tm.tm_hour);
  s += sep;
  Put2(s, tm.tm_min);
  s += sep;
  Put2(s, tm.tm_sec);
  s += sep;
  // Three digits in all: for 45, '0' is written and then "45", giving "045".
  s += static_cast<char>('0' + ms / 100);
  Put2(s, ms % 100);
  return s;
}

void AppendLogLine(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return;
  // Held across open, lock, write and close, so writers in this process never interleave lines;
  // flock below handles other processes.
  std::lock_guard<std::mutex> guard(LineWriterLock());
  // Without blocking: a FIFO without a reader fails here instead of
  // stopping the run; anything but a regular file is refused.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EInOutError("Cannot open file \"" + fileName + "\". It is not a regular file.");
  }
  // Another export holding the file: wait briefly, then report it the way
  // a sharing violation is reported.
  int tries = 0;
  // Retries up to 20 times, 10 ms apart (about 200 ms), before reporting "I/O error 32"; any other
  // flock error gives up at once.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || ++tries > 20) {
      ::close(fd);
      throw EInOutError("I/O error 32");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The file gets "\r\n" line ends, while the standard-error fallback below uses "\n".
  std::string line = "[" + LogTimeStamp() + "] " + text + "\r\n";
  if (int err = WriteAll(fd, line)) {
    ::close(fd);
    throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(err));
  }
  // A failing close is reported as a write error too.
  if (::close(fd) != 0)
    throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

void WriteLogLine(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return;
  // Remembers each file name that has failed once. Later lines for that name skip the attempt and
  // the notice, and the set is never cleared.
  static std::mutex fallbackLock;
  static std::set<std::string> failed;
  {
    std::lock_guard<std::mutex> guard(fallbackLock);
    if (failed.count(fileName) == 0) {
      try {
        // On success this returns without touching standard error.
        AppendLogLine(fileName, text);
        return;
      } catch (const std::exception& e) {
        failed.insert(fileName);
        std::string notice = "Cannot write the log file \"" + fileName + "\": " + e.what() +
                             " The log is written to standard error instead.\n";
        WriteAll(STDERR_FILENO, notice);
      }
    }
  }
  // Reached when the name failed before or has just failed. The line writer's lock keeps this line
  // from interleaving with other writers.
  std::string line = "[" + LogTimeStamp() + "] " + text + "\n";
  std::lock_guard<std::mutex> guard(LineWriterLock());
  WriteAll(STDERR_FILENO, line);
}

void TFileLogAppender::Append(const std::string& text) { WriteLogLine(FileName, text); }

// Lines get a time-stamp prefix. The trim check rebuilds the whole text, so it runs only on every
// 1001st append, and only when Capacity is above 0.
void TMemoryLogAppender::Append(const std::string& text) {
  std::string line = LogTimeStamp();
  line += '\t';
  line += text;
  Lines.push_back(std::move(line));
  if (Capacity == 0) return;
  if (AppendCount < 1000) {
    ++AppendCount;
    return;
  }
  AppendCount = 0;
  std::string all = GetText();
  size_t cap = static_cast<size_t>(Capacity);
  if (all.size() <= cap) return;
  // For example, Capacity 10 and a 25-character text keep "......" plus the last 4 characters, 10
  // in all. The first kept line usually starts mid-line.
  std::string kept = "......" + all.substr(all.size() - (cap - 6));
  // Split again into lines; the text ends with "\r\n", so the last empty
  // piece is not a line.
  Lines.clear();
  size_t pos = 0;
  while (pos < kept.size()) {
    size_t e = kept.find("\r\n", pos);
    if (e == std::string::npos) {
      Lines.push_back(kept.substr(pos));
      break;
    }
    Lines.push_back(kept.substr(pos, e - pos));
    pos = e + 2;
  }
}

std::string TMemoryLogAppender::GetText() const {
  std::string r;
  size_t n = 0;
  // The total size is computed first so the result is allocated once.
  for (const auto& l : Lines) n += l.size() + 2;
  r.reserve(n);
  for (const auto& l : Lines) {
    r += l;
    r += "\r\n";
  }
  return r;
}

void TMemoryLogAppender::Clear() { Lines.clear(); }

void TLogger::AddAppender(TLogAppender* appender) { appenders_.push_back(appender); }

void TLogger::RemoveAppender(TLogAppender* appender) {
  // Removes only the first match, so an appender attached twice stays attached once.
  for (auto it = appenders_.begin(); it != appenders_.end(); ++it)
    if (*it == appender) {
      appenders_.erase(it);
      return;
    }
}

std::string TLogger::FormatLine(TLogLevel level, const std::string& text) {
  return std::string(Tag(level)) + text;
}

namespace {
thread_local TLogCapture* threadCapture = nullptr;
}  // namespace

void TLog::SetThreadCapture(TLogCapture* capture) { threadCapture = capture; }
TLogCapture* TLog::ThreadCapture() { return threadCapture; }

namespace {
// The desktop program exports on a worker thread while the window's thread
// logs too; appenders are not thread-safe on their own.
std::recursive_mutex& Appending() {
  static std::recursive_mutex appending;
  return appending;
}
}  // namespace

// True when any appender's threshold is at or below the level; false when there are no appenders.
bool TLogger::Wants(TLogLevel level) const {
  // A capture hands its messages on to these same appenders later.
  std::lock_guard<std::recursive_mutex> guard(Appending());
  for (const TLogAppender* a : appenders_)
    if (static_cast<int>(level) >= static_cast<int>(a->Threshold)) return true;
  return false;
}

void TLogger::Log(TLogLevel level, const std::string& text) {
  // The capture is checked before the appender list, so a worker thread's messages reach it
  // whatever the appenders and their thresholds are.
  if (threadCapture) {
    threadCapture->Captured(*this, level, text);
    return;
  }
  // With no appenders, nothing is formatted or locked.
  if (appenders_.empty()) return;
  std::lock_guard<std::recursive_mutex> guard(Appending());
  std::string line;
  // Copy: an appender may detach itself while we iterate.
  auto list = appenders_;
  for (TLogAppender* a : list) {
    if (static_cast<int>(level) < static_cast<int>(a->Threshold)) continue;
    // The line is formatted at most once, and only when some appender takes it.
    if (line.empty()) line = FormatLine(level, text);
    a->Append(line);
  }
}

// Names are matched in lower case, and the logger keeps the spelling of its first request. For
// example, "global" and "Global" return the same logger.
TLogger& TLog::GetLogger(std::string_view name) {
  static std::map<std::string, std::unique_ptr<TLogger>> loggers;
  static std::mutex m;
  std::lock_guard<std::mutex> guard(m);
  std::string key = LowerCase(name);
  auto it = loggers.find(key);
  if (it != loggers.end()) return *it->second;
  auto& slot = loggers[key];
  slot = std::make_unique<TLogger>(std::string(name));
  // Applies only when the logger is created, for any spelling of "global".
  if (key == "global") slot->AddAppender(&TDebugHelper::Memory());
  return *slot;
}

TMemoryLogAppender& TDebugHelper::Memory() {
  // Lives as long as the process; attached to "Global" when that logger is
  // first made, which is the earliest moment anything can log.
  static TMemoryLogAppender memory(524288);
  return memory;
}

std::string TDebugHelper::GetText() { return Memory().GetText(); }
void TDebugHelper::Clear() { Memory().Clear(); }

// Removes the appender first, so calling with true twice does not attach it twice. GlobalLog is
// called before taking the lock, and GetLogger uses its own mutex.
void TDebugHelper::SetKept(bool kept) {
  TLogger& global = GlobalLog();
  std::lock_guard<std::recursive_mutex> guard(Appending());
  global.RemoveAppender(&Memory());
  if (kept) global.AddAppender(&Memory());
}

}  // namespace rowspill
