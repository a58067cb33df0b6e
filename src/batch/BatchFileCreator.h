// TBatchFileCreator: opens the "Create Batch File" dialog, empty or for a
// saved session file, over fresh batch options. The application's one
// creator is a TLogonBatchFileCreator, which gives the options the logons
// of both database sides so that the dialog writes them into the session
// file first.
//
// The dialog belongs to the interface, which installs it as Dialog; without
// one nothing is shown and nothing is made. The logons are not owned.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "batch/BatchOptions.h"
#include "model/SessionFiles.h"

namespace rowspill {

class TBatchFileCreator : public TSessionBatchMaker {
 public:
  // Shows the dialog modally over the options (their file names are the
  // proposals); true when a file was made.
  using TDialog = std::function<bool(TLogonBatchOptions& options)>;

  // Empty in this program, so the options keep "session".
  std::string KeyWord;
  TDBLogonOption* SourceLogon = nullptr;
  TDBLogonOption* TargetLogon = nullptr;
  TDialog Dialog;

  // Options for one dialog.
  virtual std::unique_ptr<TLogonBatchOptions> NewBatchOptions() const;
  bool ShowBatchDialog();
  // The session file with the log and batch file names proposed beside it.
  bool ShowBatchDialogFor(const std::string& sessionFileName) override;

  // The log and batch file names proposed for a session file: its final
  // extension replaced (or, without one, added).
  static std::string ProposedLogFile(const std::string& sessionFileName);
  static std::string ProposedBatchFile(const std::string& sessionFileName);

 protected:
  bool Show(TLogonBatchOptions& options);
};

class TLogonBatchFileCreator : public TBatchFileCreator {
 public:
  std::unique_ptr<TLogonBatchOptions> NewBatchOptions() const override;
};

}  // namespace rowspill
