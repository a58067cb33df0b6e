#include "batch/BatchOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/StrUtils.h"
#include "source/LogonOption.h"

namespace rowspill {

namespace {

// The command line of the headless run trims every value, so a name that
// begins or ends with white space would reach it changed.
bool SurvivesCommandLine(const std::string& name) { return Trim(name) == name; }

std::string UnkeptNameMessage(const std::string& what, const std::string& name) {
  return "The " + what + " name \"" + name +
         "\" begins or ends with a blank or a line break, which the command line does not keep; please choose "
         "another name.";
}

// Adds execute permission wherever the file is readable, as chmod +x does
// under the usual umask.
void MakeExecutable(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 ||
      ::chmod(fileName.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) != 0)
    throw EInOutError("Unable to make " + fileName + " executable: " + std::strerror(errno));
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string ReplaceFinalExt(const std::string& fileName, const std::string& ext) {
  size_t slash = fileName.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find_last_of('.');
  // A dot that starts the file part (".uld") still marks its extension,
  // as everywhere else in the program.
  if (dot == std::string::npos || dot < nameStart) return fileName + ext;
  return fileName.substr(0, dot) + ext;
}

// The headless program beside the running one: a batch file started by a
// scheduler has no use for the desktop windows and should not load them.
std::string RunningProgramPath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  const std::filesystem::path headless = p.parent_path() / "rowspill";
  if (p.filename() != "rowspill" && ::access(headless.c_str(), X_OK) == 0) return headless.string();
  return p.string();
}

std::string MaskedCmdLineParams(const TDBLogonOption& logon) {
  return logon.CmdLineParamsWith("******");
}

bool TBatchOptions::CheckBatchOptions() {
  CheckMessage.clear();
  if (SessionFileName.empty())
    CheckMessage = "Please enter sessoin file name.";
  else if (LogFileName.empty())
    CheckMessage = "Please enter log file name.";
  else if (BatchFileName.empty())
    CheckMessage = "Please enter batch file name.";
  else if (!SurvivesCommandLine(SessionFileName))
    CheckMessage = UnkeptNameMessage("session file", SessionFileName);
  else if (!SurvivesCommandLine(LogFileName))
    CheckMessage = UnkeptNameMessage("log file", LogFileName);
  return CheckMessage.empty();
}

std::string TBatchOptions::BatchFileText() const {
  const std::string program = ProgramPath.empty() ? RunningProgramPath() : ProgramPath;
  // Two blanks after the program, as the batch files of this program have
  // always had; exec so that a scheduler sees the program itself.
  return "#!/bin/sh\nexec " + ShellQuote(program) + "  " + KeyWord + "=" + ShellQuote(SessionFileName) +
         " logfile=" + ShellQuote(LogFileName) + "\n";
}

bool TLogonBatchOptions::CheckBatchOptions() {
  CheckMessage.clear();
  for (TDBLogonOption* logon : {SourceLogon, TargetLogon}) {
    if (logon && !logon->Validate()) {
      CheckMessage = logon->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::CheckBatchOptions();
}

void TLogonBatchOptions::WriteBatchFile() {
  if (SourceLogon) SourceLogon->SaveToFile(SessionFileName, "SourceDB");
  if (TargetLogon) TargetLogon->SaveToFile(SessionFileName, "TargetDB");
  WriteFileAtomically(BatchFileName, BatchFileText());
  MakeExecutable(BatchFileName);
}

std::string TLogonBatchOptions::SourceDBType() const { return SourceLogon ? SourceLogon->GetDBType() : std::string(); }
std::string TLogonBatchOptions::TargetDBType() const { return TargetLogon ? TargetLogon->GetDBType() : std::string(); }

std::string TLogonBatchOptions::SourceLogonParams() const {
  return SourceLogon ? MaskedCmdLineParams(*SourceLogon) : std::string();
}

std::string TLogonBatchOptions::TargetLogonParams() const {
  return TargetLogon ? MaskedCmdLineParams(*TargetLogon) : std::string();
}

}  // namespace rowspill
