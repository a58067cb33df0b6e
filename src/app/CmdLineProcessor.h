// Headless runs. With at least one argument the application hands the
// arguments to the command-line processor: it logs on to the source
// database, runs one session file, a workspace (a list of session files)
// or an SQL script, and writes what happens to the "logfile" through the
// "cmdline" logger. Nothing is shown to the user. The process exit status
// is 0 whatever happens, unless the argument "exitcode=1" asks for the one
// a scheduler can act on (ExitStatus).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/StringList.h"
#include "services/Log.h"

namespace rowspill {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;

class TCmdLineProcessor {
 public:
  TCmdLineProcessor();
  virtual ~TCmdLineProcessor();

  void SetSessionObjectFactory(TConvertSessionObjectFactory* factory) { sessionFactory_ = factory; }
  // Runs the arguments (each "name=value"; others ignored). False when there
  // are none, when DoRun fails, or when it raises (the message is logged).
  bool Execute(const std::vector<std::string>& arguments);
  // With "exitcode=1" among the arguments: 2 when a session, workspace or
  // script could not be loaded or the logon failed, else 1 when an item
  // failed or partly failed or a script failed, else 0. Always 0 without it.
  int ExitStatus() const;

  static constexpr int ExitItemsFailed = 1;
  static constexpr int ExitNotRun = 2;

 protected:
  virtual bool DoRun() { return false; }
  // The trimmed value of the first argument of that name (any case).
  std::string Value(const std::string& name) const;
  // "parallel=N" (1 to MaxParallel), else config.ini's [DBRead] Parallel; a
  // value out of range is logged and gives 1.
  int ParallelItems() const;
  TLogger& CmdLog() const { return *logger_; }
  // Keeps the worse of the outcome so far and `status`.
  void NoteOutcome(int status) {
    if (status > outcome_) outcome_ = status;
  }

  TStringList Arguments;
  std::string LogFileName;
  TConvertSessionObjectFactory* sessionFactory_ = nullptr;

 private:
  TLogger* logger_;
  std::unique_ptr<TFileLogAppender> appender_;
  int outcome_ = 0;
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  void SetSourceDBObjectFactory(TDBObjectFactory* f) { sourceFactory_ = f; }
  void SetTargetDBObjectFactory(TDBObjectFactory* f) { targetFactory_ = f; }
  void SetSourceDBConvertObjectFactory(TDBConvertObjectFactory* f) { sourceConvertFactory_ = f; }
  void SetTargetDBConvertObjectFactory(TDBConvertObjectFactory* f) { targetConvertFactory_ = f; }

 protected:
  bool DoRun() override;

 private:
  bool Logon();
  bool LogonSide(TDBObjectFactory& factory, const char* iniSection, const char* failure, bool cmdLine);
  void RunWorkspace();
  void RunSession(const std::string& sessionFile);
  void RunSqlFile();

  std::string workspaceFileName_, sessionFileName_, sqlFileName_, sqlKind_;
  TDBObjectFactory* sourceFactory_ = nullptr;
  TDBObjectFactory* targetFactory_ = nullptr;
  TDBConvertObjectFactory* sourceConvertFactory_ = nullptr;
  TDBConvertObjectFactory* targetConvertFactory_ = nullptr;
};

// Runs one session file: the factory builds and loads the session, a log
// outputer writes the run to the log file, the executor runs it.
class TConvertSessionCmdHandler {
 public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory& factory) : factory_(factory) {}
  // True when every item of the session succeeded.
  bool RunSession(const std::string& sessionFileName, const std::string& logFileName);
  // Items of a one-file-per-table session run at once.
  int Parallel = 1;

 private:
  TConvertSessionObjectFactory& factory_;
};

}  // namespace rowspill
