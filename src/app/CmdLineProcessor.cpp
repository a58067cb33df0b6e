/*
 * Runs headless conversions from "name=value" arguments. Execute copies the arguments, attaches a
 * file appender named by "logfile" to the "cmdline" logger and calls DoRun. The database subclass
 * logs on, then runs a workspace, a single session, or the first SQL script argument found, in
 * that order of priority. Each failing step records a status through NoteOutcome, which keeps the
 * worst one seen, and ExitStatus reports that status only when "exitcode=1" was given.
 */
#include "app/CmdLineProcessor.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "base/TextCodec.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "model/ConvertGlobalStore.h"
#include "services/AppConfig.h"
#include "model/ConvertSession.h"
#include "model/ConvertSessionObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/SqlExecutor.h"

namespace rowspill {

namespace {

// An empty name gives false without touching the file system. The error_code overload turns a
// missing path or a denied lookup into false instead of an exception, and a directory also gives
// false.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// Only an ENODEV result from ReadRegularFile (the name is not a regular file) raises here. The
// bytes are then decoded by DecodeTextFile with the system code page.
std::string ReadText(const std::string& name) {
  std::string bytes;
  if (ReadRegularFile(name, bytes) == ENODEV)
    throw EInOutError("Cannot read file \"" + name + "\". " + NotRegularFileText(name) + ".");
  return DecodeTextFile(bytes, SystemCodePage());
}

}  // namespace

TCmdLineProcessor::TCmdLineProcessor() : logger_(&TLog::GetLogger("cmdline")) {}

// The appender exists only after Execute got arguments. It is removed from the logger before the
// unique_ptr frees it, so the logger keeps no pointer to a destroyed appender.
TCmdLineProcessor::~TCmdLineProcessor() {
  if (appender_) logger_->RemoveAppender(appender_.get());
}

// Arguments without '=' are skipped, the name is compared in any case, and the first match wins.
// For example, "Session= a.uld" followed by "session=b.uld" gives "a.uld". An absent name and
// "name=" both give an empty string.
std::string TCmdLineProcessor::Value(const std::string& name) const {
  for (const auto& a : Arguments) {
    size_t eq = a.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(a.substr(0, eq), name)) return Trim(a.substr(eq + 1));
  }
  return std::string();
}

// For example, "parallel=4" gives 4 when MaxParallel is at least 4, while "parallel=0" or
// "parallel=x" logs a warning and gives 1. Without the argument the configured value is returned
// without a range check.
int TCmdLineProcessor::ParallelItems() const {
  const std::string v = Value("parallel");
  if (v.empty()) return AppConfig().Parallel;
  const std::optional<int32_t> n = TryStrToInt(v);
  if (n && *n >= 1 && *n <= MaxParallel) return *n;
  logger_->Warn("parallel=" + v + " is not a number from 1 to " + IntToStr(MaxParallel) +
                "; the items run one at a time.");
  return 1;
}

// The value is trimmed by Value, so "exitcode= 1" also counts; any value other than exactly "1"
// keeps the status at 0.
int TCmdLineProcessor::ExitStatus() const { return Value("exitcode") == "1" ? outcome_ : 0; }

// With no arguments it returns before any appender exists, so nothing is logged. The Info
// threshold keeps debug messages out of the log file.
bool TCmdLineProcessor::Execute(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  for (const auto& a : arguments) Arguments.Add(a);
  LogFileName = Value("logfile");
  appender_ = std::make_unique<TFileLogAppender>(LogFileName);
  appender_->Threshold = TLogLevel::Info;
  logger_->AddAppender(appender_.get());
  if (std::string v = Value("exitcode"); !v.empty() && v != "0" && v != "1")
    logger_->Warn("exitcode=" + v + " is not 0 or 1; the exit status stays 0.");
  // A false DoRun (logon failure) and an exception both count as not run. Logging the message sits
  // in its own try because writing the log can itself throw.
  try {
    const bool ran = DoRun();
    if (!ran) NoteOutcome(ExitNotRun);
    return ran;
  } catch (const std::exception& e) {
    NoteOutcome(ExitNotRun);
    try {
      logger_->Error(e.what());
    } catch (const std::exception&) {
      // The log file itself cannot be written: nowhere left to report.
    }
    return false;
  }
}

// The session name is read before Logon because LogonSide looks for its SourceDB and TargetDB
// sections in that file. The result is true whenever logon succeeds, even when nothing was run or
// a step failed; such failures show only in the outcome.
bool TDBConvertCmdLineProcessor::DoRun() {
  sessionFileName_ = Value("session");
  if (!Logon()) return false;
  workspaceFileName_ = Value("workspace");
  if (!workspaceFileName_.empty()) {
    RunWorkspace();
  } else if (!sessionFileName_.empty()) {
    RunSession(sessionFileName_);
  } else {
    struct {
      const char* key;
      const char* kind;
    } const sqlKeys[] = {{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& k : sqlKeys) {
      std::string v = Value(k.key);
      if (v.empty()) continue;
      sqlFileName_ = v;
      sqlKind_ = k.kind;
      RunSqlFile();
      break;
    }
  }
  return true;
}

// Command-line parameters take precedence, then the session file's own section. When source and
// target share one factory, the source side may fall back to the file's [TargetDB] section. The
// result is the connection state afterwards, and any exception is logged and gives false.
bool TDBConvertCmdLineProcessor::LogonSide(TDBObjectFactory& factory, const char* iniSection,
                                           const char* failure, bool cmdLine) {
  try {
    TDBLogon& logon = factory.GetLogon();
    if (cmdLine) {
      logon.LogonByCmdLine(Arguments);
    } else if (FileExists(sessionFileName_) && TIniFile(sessionFileName_).SectionExists(iniSection)) {
      logon.LogonByIni(sessionFileName_, iniSection);
    } else if (std::string("SourceDB") == iniSection && targetFactory_ == sourceFactory_ &&
               FileExists(sessionFileName_) && TIniFile(sessionFileName_).SectionExists("TargetDB")) {
      logon.LogonByIni(sessionFileName_, "TargetDB");
    } else {
      CmdLog().Error(failure);
      return false;
    }
    return logon.IsConnected();
  } catch (const std::exception& e) {
    CmdLog().Error(e.what());
    return false;
  }
}

// Having no factory counts as success. Command-line logon is chosen when any "name=value"
// argument's lowercased name contains "database" or "server", e.g. "Server=host" or
// "SourceDatabase=x". A factory shared by both sides is logged on only once.
bool TDBConvertCmdLineProcessor::Logon() {
  if (!sourceFactory_ && !targetFactory_) return true;
  bool cmdLine = false;
  for (const auto& a : Arguments) {
    std::string name = LowerCase(a.substr(0, a.find('=')));
    if (a.find('=') == std::string::npos) continue;
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) cmdLine = true;
  }
  if (sourceFactory_ &&
      !LogonSide(*sourceFactory_, "SourceDB", "Can not logon Source DB, no cmd params, no ini values.", cmdLine))
    return false;
  if (targetFactory_ && targetFactory_ != sourceFactory_ &&
      !LogonSide(*targetFactory_, "TargetDB", "Can not logon Target DB, no cmd params, no ini values.", cmdLine))
    return false;
  return true;
}

// Each line of the file is taken as a session file name and run in order. A missing or failing
// session is recorded and the remaining lines still run.
void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!FileExists(workspaceFileName_)) {
    CmdLog().Error("workspace file: " + workspaceFileName_ + " not exists.");
    NoteOutcome(ExitNotRun);
    return;
  }
  CmdLog().Info(workspaceFileName_);
  TStringList lines;
  lines.SetText(ReadText(workspaceFileName_));
  for (const auto& line : lines) RunSession(line);
}

// A new handler is built for each session, and ParallelItems is re-read each time, so an
// out-of-range warning repeats per session. A false result counts as items failed, an exception as
// not run.
void TDBConvertCmdLineProcessor::RunSession(const std::string& sessionFile) {
  if (!FileExists(sessionFile)) {
    CmdLog().Error("session file: " + sessionFile + " not exists.");
    NoteOutcome(ExitNotRun);
    return;
  }
  CmdLog().Info(sessionFile);
  if (!sessionFactory_ || !sessionFactory_->IsSessionFile(sessionFile)) {
    CmdLog().Error("invalid session file: " + sessionFile);
    NoteOutcome(ExitNotRun);
    return;
  }
  // A session that cannot even be built (an empty or damaged file, a class
  // that cannot be found) is logged and skipped: one broken file must not
  // keep the rest of a workspace from running.
  try {
    TConvertSessionCmdHandler handler(*sessionFactory_);
    handler.Parallel = ParallelItems();
    if (!handler.RunSession(sessionFile, LogFileName)) NoteOutcome(ExitItemsFailed);
  } catch (const std::exception& e) {
    CmdLog().Error(e.what());
    NoteOutcome(ExitNotRun);
  }
}

// "source" uses the source side and "dest" the target side. "check" uses whichever side exists,
// preferring the source. A missing side is logged and counts as not run.
void TDBConvertCmdLineProcessor::RunSqlFile() {
  TDBObjectFactory* factory = nullptr;
  if (sqlKind_ == "source")
    factory = sourceFactory_;
  else if (sqlKind_ == "dest")
    factory = targetFactory_;
  else
    factory = sourceFactory_ ? sourceFactory_ : targetFactory_;
  if (!factory) {
    CmdLog().Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    NoteOutcome(ExitNotRun);
    return;
  }
  CmdLog().Info("start execute sql.");
  TUniSqlExecutor executor(&factory->GetConnection());
  // A script that cannot be read never ran; one that fails ran in part.
  bool loaded = false;
  try {
    if (!FileExists(sqlFileName_)) throw EConvertError("sql file: " + sqlFileName_ + " not exists.");
    TStringList lines;
    lines.SetText(ReadText(sqlFileName_));
    loaded = true;
    std::string sql = lines.Text();
    CmdLog().Info(sql);
    executor.Execute(sql);
  } catch (const std::exception& e) {
    CmdLog().Error(std::string("exception: ") + e.what());
    NoteOutcome(loaded ? ExitItemsFailed : ExitNotRun);
  }
  CmdLog().Info("end execute sql.");
}

// The global ConvertTypeOptions points into the session while it runs. Parallel reaches only
// executors that are TConvertSessionExecutor. Locals are destroyed in reverse order, so the
// session outlives the executor and outputer that refer to it. The result is true only when
// Execute returned true and no item failed.
bool TConvertSessionCmdHandler::RunSession(const std::string& sessionFileName, const std::string& logFileName) {
  std::unique_ptr<TConvertSession> session = factory_.NewSession(sessionFileName);
  std::unique_ptr<TConvertOutputer> outputer = factory_.NewOutputer(sessionFileName, logFileName);
  std::unique_ptr<TSessionExecutor> executor = factory_.NewSessionExecutor(sessionFileName);
  UConvertGlobalStore::ConvertTypeOptions = &session->ConvertTypeOptions();
  if (auto* convertExecutor = dynamic_cast<TConvertSessionExecutor*>(executor.get()))
    convertExecutor->Parallel = Parallel;
  executor->SetSession(*session);
  executor->SetOutputer(outputer.get());
  const bool ran = executor->Execute();
  UConvertGlobalStore::ConvertTypeOptions = nullptr;
  return ran && executor->FailedItems == 0;
}

}  // namespace rowspill
