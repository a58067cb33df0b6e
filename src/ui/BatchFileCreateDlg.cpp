/*
 * A dialog that shows the source and target logon parameters of a TLogonBatchOptions and asks for
 * session, log and batch file names. OK and Create & Schedule both go through Write, which stores
 * the names in the options as absolute paths, checks them and writes the batch file. OK then shows
 * the file in a read-only viewer; Create & Schedule hands it to the scheduler. Run shows the
 * dialog modally and reports whether a file was written, which only a successful Write records.
 */
#include "ui/BatchFileCreateDlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "batch/BatchOptions.h"
#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"
#include "ui/scheduler/TaskListForm.h"

namespace rowspill {

namespace {

// Scripts run from anywhere (a scheduler starts them in the home folder),
// so every name is made absolute.
std::string Absolute(const QString& name) {
  const QString trimmed = name.trimmed();
  // A blank entry stays empty, so an optional name left unset does not turn into the current
  // folder. Relative names resolve against the current working folder.
  return trimmed.isEmpty() ? std::string() : S(QFileInfo(name).absoluteFilePath());
}

// Word wrap keeps long parameter strings inside the dialog; selectable text lets the user copy
// them.
QLabel* WrappingLabel(const QString& name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TLogonBatchOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setObjectName("LogonBatchFileCreateDlg");
  setWindowTitle("Create Batch File");
  lblSourceDBType = WrappingLabel("lblSourceDBType", this);
  lblSourceDBOptionString = WrappingLabel("lblSourceDBOptionString", this);
  lblDestDBType = WrappingLabel("lblDestDBType", this);
  lblDestDBOptionString = WrappingLabel("lblDestDBOptionString", this);
  edtSessionFile = new TFileNameEdit("edtSessionFile",
                                     "Export Table Session File (*.uld)|*.uld|Export Qeury Session File (*.ulq)|*.ulq|"
                                     "Export All Tables Session File (*.ula)|*.ula|Export Similar Tables Session "
                                     "File (*.uls)|*.uls",
                                     "uld", false, this);
  edtLogFile = new TFileNameEdit("edtLogFile", "Log files (*.log)|*.log", "log", true, this);
  // Drops the first character of BatchFileExt, the same way Write does, so the edit and Write use
  // one default extension.
  edtBatchFile = new TFileNameEdit("edtBatchFile", BatchFileFilter, std::string(BatchFileExt).substr(1), true, this);
  edtSessionFile->SetText(Q(options_.SessionFileName));
  edtLogFile->SetText(Q(options_.LogFileName));
  edtBatchFile->SetText(Q(options_.BatchFileName));

  // Built from the logon's fields with the password as "******".
  const std::string sourceType = options_.SourceDBType();
  const std::string targetType = options_.TargetDBType();
  if (!sourceType.empty()) lblSourceDBType->setText(Q(sourceType + " (Source DB)"));
  if (!targetType.empty()) lblDestDBType->setText(Q(targetType + " (Target DB)"));
  lblSourceDBOptionString->setText(Q(options_.SourceLogonParams()).trimmed());
  lblDestDBOptionString->setText(Q(options_.TargetLogonParams()).trimmed());
  // Without a target type, both target labels are hidden. The source labels stay shown even when
  // empty.
  lblDestDBType->setVisible(!targetType.empty());
  lblDestDBOptionString->setVisible(!targetType.empty());

  auto* form = new QFormLayout;
  // The buddy makes each caption's Alt mnemonic focus the edit rather than its browse button.
  auto add = [&](const QString& caption, TFileNameEdit* w) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(w->Edit());
    form->addRow(label, w);
  };
  add("&Session File:", edtSessionFile);
  add("&Log File:", edtLogFile);
  add("&Batch File:", edtBatchFile);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("btnOK");
  // "&&" shows a literal ampersand, and "&T" makes T the mnemonic.
  QPushButton* schedule = buttons->addButton("Create && Schedule &Task", QDialogButtonBox::ActionRole);
  schedule->setObjectName("btnSchedule");
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("btnCancel");
  ok->setDefault(true);
  // OK and Schedule do not close the dialog by themselves: accept runs only after Write succeeds,
  // so a failed check keeps the user's entries.
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(schedule, &QPushButton::clicked, this, [this] { CreateAndSchedule(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QVBoxLayout(this);
  top->addWidget(lblSourceDBType);
  top->addWidget(lblSourceDBOptionString);
  top->addWidget(lblDestDBType);
  top->addWidget(lblDestDBOptionString);
  top->addSpacing(fontMetrics().height() / 2);
  top->addLayout(form);
  top->addWidget(buttons);
  // Tab moves through each edit and then its browse button, top to bottom.
  setTabOrder(edtSessionFile->Edit(), edtSessionFile->BrowseButton());
  setTabOrder(edtSessionFile->BrowseButton(), edtLogFile->Edit());
  setTabOrder(edtLogFile->Edit(), edtLogFile->BrowseButton());
  setTabOrder(edtLogFile->BrowseButton(), edtBatchFile->Edit());
  setTabOrder(edtBatchFile->Edit(), edtBatchFile->BrowseButton());
  edtSessionFile->setFocus();
  // Room for a full path in each edit.
  setMinimumWidth(fontMetrics().horizontalAdvance('x') * 100);
}

// Names are stored before CheckBatchOptions runs, so they stay in options_ even when the check
// fails. The check and the written file then see the same absolute paths, and the batch name gets
// the default extension when it has none.
bool TLogonBatchFileCreateDlg::Write() {
  options_.SessionFileName = Absolute(edtSessionFile->Text());
  options_.LogFileName = Absolute(edtLogFile->Text());
  options_.BatchFileName = Absolute(WithDefaultExt(edtBatchFile->Text().trimmed(), std::string(BatchFileExt).substr(1)));
  if (!options_.CheckBatchOptions()) {
    ErrorMessage(this, Q(options_.CheckMessage), "Create Batch File");
    return false;
  }
  try {
    options_.WriteBatchFile();
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
    return false;
  }
  // After success, the edits show the absolute names that were actually used.
  edtSessionFile->SetText(Q(options_.SessionFileName));
  edtLogFile->SetText(Q(options_.LogFileName));
  edtBatchFile->SetText(Q(options_.BatchFileName));
  // The only place made_ is set, so Run returns true only when a batch file was written.
  made_ = true;
  return true;
}

void TLogonBatchFileCreateDlg::Ok() {
  if (!Write()) return;
  InfoMessage(this, Q("File " + options_.BatchFileName + " Created."), "Create Batch File");
  // Parented to the caller's window because this dialog is destroyed when Run returns.
  ShowTextFileViewer(parentWidget(), Q(options_.BatchFileName));
  accept();
}

void TLogonBatchFileCreateDlg::CreateAndSchedule() {
  if (!Write()) return;
  ScheduleBatchFile(Q(options_.BatchFileName), this);
  accept();
}

bool TLogonBatchFileCreateDlg::Run(TLogonBatchOptions& options, QWidget* parent) {
  TLogonBatchFileCreateDlg dialog(options, parent);
  // The exec result is ignored; Made alone tells the caller whether a file exists.
  dialog.exec();
  return dialog.Made();
}

// Non-modal and deleted on close. A file that cannot be opened leaves the view empty.
void ShowTextFileViewer(QWidget* parent, const QString& fileName) {
  auto* viewer = new QDialog(parent);
  viewer->setObjectName("TextFileViewer");
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->setWindowTitle(QFileInfo(fileName).fileName());
  auto* text = new QPlainTextEdit(viewer);
  text->setObjectName("txtContent");
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QFile f(fileName);
  if (f.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromUtf8(f.readAll()));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, viewer);
  QObject::connect(buttons, &QDialogButtonBox::rejected, viewer, &QDialog::reject);
  auto* top = new QVBoxLayout(viewer);
  top->addWidget(text);
  top->addWidget(buttons);
  // About 100 characters wide and 12 lines high in the fixed font.
  viewer->resize(text->fontMetrics().horizontalAdvance('x') * 100, text->fontMetrics().height() * 12);
  viewer->show();
}

}  // namespace rowspill
