/*
 * Shows the session description and a file-name field, then writes the outcome back into the given
 * TSessionSaveDlg: the file name, whether it was saved, and whether a batch file is wanted.
 * TQtSessionUserInterface routes the session flow's questions, errors and save dialog to this form
 * and to the shared message helpers, parented to the active window.
 */
#include "ui/SessionSaveForm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"

namespace rowspill {

TSessionSaveForm::TSessionSaveForm(TSessionSaveDlg& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("SessionSaveDlg");
  setWindowTitle("Save Session");
  lblSessionDesc = new QLabel(Q(logic_.Description), this);
  lblSessionDesc->setObjectName("lblSessionDesc");
  lblSessionDesc->setWordWrap(true);
  edtSessionFile = new TFileNameEdit("edtSessionFile", logic_.FileFilter, logic_.DefaultExt, true, this);
  edtSessionFile->SetText(Q(logic_.FileName));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save = buttons->addButton(QDialogButtonBox::Ok);
  save->setObjectName("btnSave");
  // "&&" shows a literal ampersand, and "&B" makes B the shortcut.
  QPushButton* batch = buttons->addButton("Save && Make &Batch File", QDialogButtonBox::ActionRole);
  batch->setObjectName("btnBatch");
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("btnCancel");
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, [this] { Finish(false); });
  connect(batch, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* top = new QVBoxLayout(this);
  top->addWidget(lblSessionDesc);
  top->addWidget(edtSessionFile);
  top->addWidget(buttons);
  edtSessionFile->setFocus();
}

void TSessionSaveForm::Finish(bool makeBatchFile) {
  // ValidateFileName may rewrite the name, so the field is refreshed with it whether or not the
  // name passed.
  logic_.FileName = S(edtSessionFile->Text());
  const bool valid = logic_.ValidateFileName();
  edtSessionFile->SetText(Q(logic_.FileName));
  // On failure the dialog stays open, with focus back on the field.
  if (!valid) {
    ErrorMessage(this, Q(logic_.Message), "Save Session");
    edtSessionFile->setFocus();
    return;
  }
  logic_.Saved = true;
  logic_.MakeBatchFile = makeBatchFile;
  accept();
}

bool TQtSessionUserInterface::Confirm(const std::string& text) {
  // Windows line ends become plain newlines before the message box shows the text.
  return ConfirmMessage(QApplication::activeWindow(), Q(text).replace("\r\n", "\n"));
}

void TQtSessionUserInterface::ExecuteSaveDialog(TSessionSaveDlg& dialog) {
  TSessionSaveForm form(dialog, QApplication::activeWindow());
  form.exec();
}

void TQtSessionUserInterface::ShowError(const std::string& message) {
  ErrorMessage(QApplication::activeWindow(), Q(message));
}

}  // namespace rowspill
