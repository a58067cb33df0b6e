// "Create Batch File": the session file, the log file of its headless run
// and the batch file (a shell script here), with the database logons shown
// masked. "OK" writes the logon into the session file and the script,
// then shows the script in a read-only viewer (never runs or hands it to
// the desktop, which might execute it).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace rowspill {

class TFileNameEdit;
class TLogonBatchOptions;

class TLogonBatchFileCreateDlg : public QDialog {
  Q_OBJECT
 public:
  // The options are not owned; their file names are the proposals.
  TLogonBatchFileCreateDlg(TLogonBatchOptions& options, QWidget* parent = nullptr);

  // Whether a file was made.
  bool Made() const { return made_; }

  // The dialog for the application's batch-file creator.
  static bool Run(TLogonBatchOptions& options, QWidget* parent);

 private:
  // Copies and checks the names, writes the files; false keeps the dialog
  // open (the reason has been shown).
  bool Write();
  void Ok();
  void CreateAndSchedule();

  TLogonBatchOptions& options_;
  QLabel* lblSourceDBType;
  QLabel* lblSourceDBOptionString;
  QLabel* lblDestDBType;
  QLabel* lblDestDBOptionString;
  TFileNameEdit* edtSessionFile;
  TFileNameEdit* edtLogFile;
  TFileNameEdit* edtBatchFile;
  bool made_ = false;
};

// A read-only window over a text file (the created batch file).
void ShowTextFileViewer(QWidget* parent, const QString& fileName);

}  // namespace rowspill
