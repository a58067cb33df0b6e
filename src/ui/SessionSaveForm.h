// The "Save Session" dialog over the core's TSessionSaveDlg, and the
// desktop program's answers to the session-file flow (questions, errors).
#pragma once

#include <QDialog>

#include "model/SessionFiles.h"

class QLabel;

namespace rowspill {

class TFileNameEdit;

class TSessionSaveForm : public QDialog {
  Q_OBJECT
 public:
  // The logic is not owned; its results are set when the dialog ends.
  TSessionSaveForm(TSessionSaveDlg& logic, QWidget* parent = nullptr);

 private:
  void Finish(bool makeBatchFile);
  TSessionSaveDlg& logic_;
  TFileNameEdit* edtSessionFile;
  QLabel* lblSessionDesc;
};

class TQtSessionUserInterface : public TSessionUserInterface {
 public:
  bool Confirm(const std::string& text) override;
  void ExecuteSaveDialog(TSessionSaveDlg& dialog) override;
  void ShowError(const std::string& message) override;
};

}  // namespace rowspill
