// What one batch file is made of: the session it runs, the log file of that
// run and the batch file itself, and (for TLogonBatchOptions) the logon the
// headless run needs, which goes into the session file, never into the
// batch file.
//
// On this platform a batch file is an executable POSIX shell script:
//   #!/bin/sh
//   exec '<program>'  session='<session file>' logfile='<log file>'
// Every value is quoted for the shell, so a name holding blanks, quotes,
// "$", backticks or line breaks reaches the program exactly as written.
//
// Ownership: the logon options are not owned and must outlive the object.
// Not thread-safe.
#pragma once

#include <string>

namespace rowspill {

class TDBLogonOption;

class TBatchOptions {
 public:
  virtual ~TBatchOptions() = default;

  std::string KeyWord = "session";
  std::string SessionFileName;
  std::string LogFileName;
  std::string BatchFileName;
  // The program the script starts; the running program unless set.
  std::string ProgramPath;
  // The text of the last failed check.
  std::string CheckMessage;

  // The file names are present and can be passed through a command line.
  virtual bool CheckBatchOptions();
  // Writes the batch file (replacing one that exists) and makes it
  // executable. Raises EInOutError when it cannot be written.
  virtual void WriteBatchFile() = 0;

  // The whole script text for the current names.
  std::string BatchFileText() const;
};

class TLogonBatchOptions : public TBatchOptions {
 public:
  TDBLogonOption* SourceLogon = nullptr;
  TDBLogonOption* TargetLogon = nullptr;

  // The logons' own checks first, then the file names.
  bool CheckBatchOptions() override;
  // The logons into the session file ("SourceDB", "TargetDB"), then the
  // script.
  void WriteBatchFile() override;

  // The logon's database type name; empty without that side.
  std::string SourceDBType() const;
  std::string TargetDBType() const;
  // The logon's command-line parameters with the password shown as
  // "******"; empty without that side.
  std::string SourceLogonParams() const;
  std::string TargetLogonParams() const;
};

// The text wrapped in single quotes for a POSIX shell ("'" becomes "'\''").
std::string ShellQuote(const std::string& text);

// The logon's command-line parameters built with its password replaced by
// "******" whatever its length; the clear password never passes through
// the text.
std::string MaskedCmdLineParams(const TDBLogonOption& logon);

// The name with its final extension replaced by `ext` (with its dot), or
// `ext` appended when the file part has none: "/d/x.uld" -> "/d/x.log",
// "/d.v1/x" -> "/d.v1/x.log".
std::string ReplaceFinalExt(const std::string& fileName, const std::string& ext);

// The full path of the headless program: the running one, or the
// "rowspill" beside it when the desktop program is running.
std::string RunningProgramPath();

// The extension and the file-dialog filter of batch files on this platform.
inline constexpr const char* BatchFileExt = ".sh";
inline constexpr const char* BatchFileFilter = "Shell scripts (*.sh)|*.sh";

}  // namespace rowspill
