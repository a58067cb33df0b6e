// Named loggers and their appenders.
//
// TLog is the process-wide registry of loggers ("Global" is the default one,
// "cmdline" serves headless runs). A logger hands each message, tagged with
// its level, to its appenders in attachment order; each appender keeps or
// writes what is at or above its threshold. Loggers do not own appenders:
// whoever attaches one removes it before releasing it.
//
// Logging happens on the main thread. A worker thread that runs part of a
// run installs a capture (TLog::SetThreadCapture): everything logged on that
// thread then goes to the capture instead of the appenders, and the main
// thread hands it on later, in the order a single thread would have logged
// it. The file line writer still serialises callers under one lock.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rowspill {

enum class TLogLevel : int { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

class TLogAppender {
 public:
  virtual ~TLogAppender() = default;
  virtual void Append(const std::string& text) = 0;
  TLogLevel Threshold = TLogLevel::Debug;
};

// Appends every line to a file through WriteLogLine: a log file that cannot
// be written falls back to standard error instead of stopping the run.
class TFileLogAppender : public TLogAppender {
 public:
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  void Append(const std::string& text) override;
  const std::string FileName;
};

// Keeps lines in memory ("<local time>\t<text>"). With a Capacity above 0,
// every 1001st append trims the text to its last Capacity characters, the
// first six replaced by "......".
class TMemoryLogAppender : public TLogAppender {
 public:
  explicit TMemoryLogAppender(int capacity = 0) : Capacity(capacity) {}
  void Append(const std::string& text) override;
  // Every kept line followed by "\r\n".
  std::string GetText() const;
  void Clear();
  int LineCount() const { return static_cast<int>(Lines.size()); }

  int AppendCount = 0;
  std::vector<std::string> Lines;
  int Capacity;
};

class TLogger;

// Receives what is logged on the thread it is installed for.
class TLogCapture {
 public:
  virtual ~TLogCapture() = default;
  virtual void Captured(TLogger& logger, TLogLevel level, const std::string& text) = 0;
};

class TLogger {
 public:
  explicit TLogger(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);

  void Log(TLogLevel level, const std::string& text);
  void Debug(const std::string& text) { Log(TLogLevel::Debug, text); }
  void Info(const std::string& text) { Log(TLogLevel::Info, text); }
  void Warn(const std::string& text) { Log(TLogLevel::Warn, text); }
  void Error(const std::string& text) { Log(TLogLevel::Error, text); }
  void Fatal(const std::string& text) { Log(TLogLevel::Fatal, text); }
  // Whether a message of that level would be kept anywhere: some appender's
  // threshold lets it through. For texts that are dear to build.
  bool Wants(TLogLevel level) const;

  // The level's tag ("[debug]\t", ...) followed by the text.
  static std::string FormatLine(TLogLevel level, const std::string& text);

 private:
  std::string name_;
  std::vector<TLogAppender*> appenders_;
};

class TLog {
 public:
  // The logger of that name (case-insensitive), made on first request; it
  // lives until the process ends.
  static TLogger& GetLogger(std::string_view name);
  // Installs `capture` for the calling thread (null removes it); not owned.
  static void SetThreadCapture(TLogCapture* capture);
  static TLogCapture* ThreadCapture();
};

inline TLogger& GlobalLog() { return TLog::GetLogger("Global"); }

// A warning about a run that its user must see, not only the debug log: to
// "Global" and to "cmdline", whose file appender is a headless run's log.
inline void LogRunWarning(const std::string& text) {
  GlobalLog().Warn(text);
  TLog::GetLogger("cmdline").Warn(text);
}

// Appends "[yyyy-mm-dd hh:mm:ss:zzz] <text>\r\n" to the file (UTF-8),
// opening and closing it for each line so the line is on disk at once.
// Does nothing for an empty file name. Raises EInOutError on failure;
// "I/O error 32" when another writer holds the file locked.
void AppendLogLine(const std::string& fileName, const std::string& text);

// AppendLogLine for the logs of a run, which must never stop the run: when
// the file cannot be written (a folder, a missing folder, a full disk, not a
// regular file), standard error says so once and that line and every later
// line for that file go to standard error instead. Never raises.
// Thread-safe.
void WriteLogLine(const std::string& fileName, const std::string& text);

// Current local time as "yyyy-mm-dd hh:mm:ss:zzz", each ":" being the time
// separator (":" until SetLogTimeSeparator is called).
std::string LogTimeStamp();
// The start-up sets it from config.ini ([Platform] TimeSeparator).
void SetLogTimeSeparator(char separator);

// The debug log: the memory appender attached to "Global" at start-up.
class TDebugHelper {
 public:
  static std::string GetText();
  static void Clear();
  static TMemoryLogAppender& Memory();
  // Detaches the memory from "Global" (false) or attaches it again (true).
  // A program without the Log window that shows it keeps no debug log.
  static void SetKept(bool kept);
};

}  // namespace rowspill
