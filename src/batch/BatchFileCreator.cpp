/*
 * Builds fresh TLogonBatchOptions for each dialog. The base sets the keyword when one is given,
 * the logon subclass adds both logons, and ShowBatchDialogFor also proposes log and batch file
 * names beside the session file. Show passes the options to the installed Dialog and returns false
 * when none is installed.
 */
#include "batch/BatchFileCreator.h"

namespace rowspill {

std::unique_ptr<TLogonBatchOptions> TBatchFileCreator::NewBatchOptions() const {
  auto options = std::make_unique<TLogonBatchOptions>();
  if (!KeyWord.empty()) options->KeyWord = KeyWord;
  return options;
}

std::unique_ptr<TLogonBatchOptions> TLogonBatchFileCreator::NewBatchOptions() const {
  auto options = TBatchFileCreator::NewBatchOptions();
  options->SourceLogon = SourceLogon;
  options->TargetLogon = TargetLogon;
  return options;
}

bool TBatchFileCreator::Show(TLogonBatchOptions& options) { return Dialog && Dialog(options); }

bool TBatchFileCreator::ShowBatchDialog() {
  auto options = NewBatchOptions();
  return Show(*options);
}

bool TBatchFileCreator::ShowBatchDialogFor(const std::string& sessionFileName) {
  auto options = NewBatchOptions();
  options->SessionFileName = sessionFileName;
  options->LogFileName = ProposedLogFile(sessionFileName);
  options->BatchFileName = ProposedBatchFile(sessionFileName);
  return Show(*options);
}

std::string TBatchFileCreator::ProposedLogFile(const std::string& sessionFileName) {
  // An empty session name gives empty proposals; otherwise "jobs/a.uld" gives "jobs/a.log".
  return sessionFileName.empty() ? std::string() : ReplaceFinalExt(sessionFileName, ".log");
}

std::string TBatchFileCreator::ProposedBatchFile(const std::string& sessionFileName) {
  return sessionFileName.empty() ? std::string() : ReplaceFinalExt(sessionFileName, BatchFileExt);
}

}  // namespace rowspill
