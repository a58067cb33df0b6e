/*
 * Builds the wizard's dialogs in code and runs their background work. TWizardDlg lays out the step
 * list, a body area each page fills, and the Back, Next and Cancel row, and forwards clicks to its
 * On* callbacks. RunBusy runs one job on a worker thread with the page's controls off. FinishBusy,
 * posted back to the main thread, restores them and calls the done or failed callback, or closes
 * the page when a close was asked meanwhile. The page classes give their controls the object names
 * the UI packages look up.
 */
#include "ui/wizard/WizardPages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Errors.h"
#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"

namespace rowspill {
namespace {

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // A dialog's push buttons are auto-default, so Enter would press whichever has focus; with this
  // off, Enter goes to the default button, Next.
  b->setAutoDefault(false);
  return b;
}

QLabel* Label(const QString& name, const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  return l;
}

QComboBox* DropDown(const QString& name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setMinimumWidth(180);
  return c;
}

QTableWidget* Grid(const QString& name, const QStringList& captions, QWidget* parent) {
  // Starts with no rows and one column per caption; an empty list gives a grid with no columns.
  auto* g = new QTableWidget(0, captions.size(), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(captions);
  g->verticalHeader()->setVisible(false);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

// A caption and its drop-down (which takes the rest of the row) in `row`.
QComboBox* AddLabeledDropDown(QBoxLayout* row, const QString& labelName, const QString& caption,
                              const QString& listName, QWidget* parent) {
  auto* label = Label(labelName, caption, parent);
  auto* list = DropDown(listName, parent);
  label->setBuddy(list);
  row->addWidget(label);
  row->addWidget(list, 1);
  return list;
}

// Schema list and "Show Views" in one row.
void AddSchemaRow(QBoxLayout* layout, QWidget* parent) {
  auto* row = new QHBoxLayout;
  AddLabeledDropDown(row, "lblSourceSchema", "Schema", "cbbSourceSchema", parent);
  auto* views = new QCheckBox("Show Views", parent);
  views->setObjectName("chkShowViews");
  row->addWidget(views);
  layout->addLayout(row);
}

}  // namespace

TWizardDlg::TWizardDlg(const QString& className, QWidget* parent) : QDialog(parent) {
  setObjectName(className);
  // Application modal: other windows take no input while a page shows.
  setWindowModality(Qt::ApplicationModal);
  // Closing only hides the page; the object lives on until its owner deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(820, 560);
  auto* outer = new QVBoxLayout(this);
  auto* middle = new QHBoxLayout;
  steps_ = new QListWidget(this);
  steps_->setObjectName("lstSteps");
  steps_->setFixedWidth(170);
  steps_->setFocusPolicy(Qt::NoFocus);
  steps_->setSelectionMode(QAbstractItemView::SingleSelection);
  steps_->setWordWrap(true);
  steps_->setSpacing(3);
  middle->addWidget(steps_);
  // The page's own controls sit in one area so that busy work can switch
  // them off together.
  bodyArea_ = new QWidget(this);
  body_ = new QVBoxLayout(bodyArea_);
  body_->setContentsMargins(0, 0, 0, 0);
  middle->addWidget(bodyArea_, 1);
  outer->addLayout(middle, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  outer->addWidget(line);
  buttons_ = new QHBoxLayout;
  busyText_ = new QLabel(this);
  busyText_->setObjectName("lblBusy");
  busyText_->hide();
  buttons_->addWidget(busyText_);
  buttons_->addStretch(1);
  back_ = Button("btnBack", "Back", this);
  next_ = Button("btnNext", "Next", this);
  cancel_ = Button("btnCancel", "Cancel", this);
  next_->setDefault(true);
  buttons_->addWidget(back_);
  buttons_->addWidget(next_);
  buttons_->addWidget(cancel_);
  outer->addLayout(buttons_);
  connect(back_, &QPushButton::clicked, this, [this] {
    // Each callback may be unset; a click then does nothing.
    if (OnBack) OnBack();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    if (OnNext) OnNext();
  });
  // Cancel goes through close(), so a busy page gets closeEvent's deferred close rather than
  // disappearing.
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

void TWizardDlg::SetSteps(const std::vector<std::pair<std::string, std::string>>& steps, int selected) {
  steps_->clear();
  for (const auto& [caption, comment] : steps) {
    // Shown as caption over comment; the raw strings go to UserRole and UserRole + 1, so Steps()
    // returns them as given without splitting the shown text.
    auto* item = new QListWidgetItem(QString::fromStdString(caption) + "\n" + QString::fromStdString(comment));
    item->setData(Qt::UserRole, QString::fromStdString(caption));
    item->setData(Qt::UserRole + 1, QString::fromStdString(comment));
    // No ItemIsEditable: the entries cannot be renamed in place.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    steps_->addItem(item);
  }
  // An index outside 0..count-1, such as -1, leaves no step selected or bold; with 3 steps and 1,
  // the second is selected and bold.
  if (selected >= 0 && selected < steps_->count()) {
    steps_->setCurrentRow(selected);
    QFont bold = steps_->font();
    bold.setBold(true);
    steps_->item(selected)->setFont(bold);
  }
}

std::vector<std::pair<std::string, std::string>> TWizardDlg::Steps() const {
  std::vector<std::pair<std::string, std::string>> out;
  // Returns the pairs in list order, as last passed to SetSteps.
  for (int i = 0; i < steps_->count(); ++i)
    out.emplace_back(steps_->item(i)->data(Qt::UserRole).toString().toStdString(),
                     steps_->item(i)->data(Qt::UserRole + 1).toString().toStdString());
  return out;
}

// -1 when no row is current.
int TWizardDlg::SelectedStep() const { return steps_->currentRow(); }

// A running job captures this; WaitIdle interrupts it and joins the thread before the members it
// uses are destroyed.
TWizardDlg::~TWizardDlg() { WaitIdle(); }

// Escape reaches reject; routing it to close() sends it through closeEvent and its busy check as
// well.
void TWizardDlg::reject() { close(); }

void TWizardDlg::RunBusy(const QString& what, std::function<void()> work, std::function<void()> done,
                         std::function<void()> interrupt, std::function<void(const std::string&)> failed) {
  // One job at a time: worker_ is reused, and a second start would overwrite the pending
  // callbacks.
  if (Busy()) throw EConvertError("The page is still busy.");
  busyDone_ = std::move(done);
  busyInterrupt_ = std::move(interrupt);
  busyFailed_ = std::move(failed);
  // A close asked during an earlier job does not carry over.
  closeWhenIdle_ = false;
  // Controls go off before the thread starts, so the work never runs with the page enabled.
  SetBusy(true, what);
  // The job runs on the worker; its callbacks run later on the main thread through FinishBusy.
  worker_ = std::thread([this, work = std::move(work)] {
    std::string error;
    try {
      work();
    } catch (const std::exception& e) {
      error = e.what();
      // An exception with an empty message still counts as a failure; FinishBusy treats only an
      // empty error as success.
      if (error.empty()) error = "Unknown error";
    } catch (...) {
      error = "Unknown error";
    }
    // Delivered only while the page exists; its destructor joins this
    // thread first, so the page cannot go away under the call.
    QMetaObject::invokeMethod(this, [this, error] { FinishBusy(error); }, Qt::QueuedConnection);
  });
}

void TWizardDlg::WaitIdle() {
  if (!Busy()) return;
  // The interrupt is called on the main thread while the work may still be running on the worker,
  // so it must be callable from there.
  if (busyInterrupt_) busyInterrupt_();
  // Blocks the main thread until the work returns.
  worker_.join();
  // Cleared so that no done or failed callback runs for this job.
  busyDone_ = nullptr;
  busyInterrupt_ = nullptr;
  busyFailed_ = nullptr;
  SetBusy(false, QString());
}

void TWizardDlg::FinishBusy(const std::string& error) {
  if (!Busy()) return;  // WaitIdle came first
  // The worker posted this as its last step, so the join waits at most for its thread to end.
  worker_.join();
  // Moved to locals and the members cleared before any callback runs, so a callback that starts
  // another job sets fresh members that nothing here clears.
  std::function<void()> done = std::move(busyDone_);
  std::function<void(const std::string&)> failed = std::move(busyFailed_);
  busyDone_ = nullptr;
  busyFailed_ = nullptr;
  busyInterrupt_ = nullptr;
  SetBusy(false, QString());
  // A close asked while busy wins: neither done nor failed runs, and close() now passes
  // closeEvent's busy check.
  if (closeWhenIdle_) {
    closeWhenIdle_ = false;
    close();
    return;
  }
  if (!error.empty()) {
    // Without a failed callback the error goes to a message box on this page.
    if (failed)
      failed(error);
    else
      ErrorMessage(this, QString::fromStdString(error));
    return;
  }
  if (done) done();
}

void TWizardDlg::SetBusy(bool busy, const QString& what) {
  if (busy) {
    // The states are saved so the end of the job restores them instead of enabling both: a Back
    // that was off before stays off.
    focusBefore_ = focusWidget();
    backWasEnabled_ = back_->isEnabled();
    nextWasEnabled_ = next_->isEnabled();
    back_->setEnabled(false);
    next_->setEnabled(false);
    // Cancel is outside the body area and stays enabled, so the user can still ask to close.
    bodyArea_->setEnabled(false);
    busyText_->setText(what);
    busyText_->show();
    setCursor(Qt::BusyCursor);
    return;
  }
  bodyArea_->setEnabled(true);
  back_->setEnabled(backWasEnabled_);
  next_->setEnabled(nextWasEnabled_);
  busyText_->hide();
  unsetCursor();
  // Switching the controls off moved the focus away; the user goes on
  // where they were (typing in a list, for one).
  if (focusBefore_ && focusBefore_->isEnabled()) focusBefore_->setFocus();
  focusBefore_ = nullptr;
}

void TWizardDlg::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    // The work uses the session the wizard owns: the page closes once it
    // has returned, which the interrupt makes soon.
    closeWhenIdle_ = true;
    // The page then waits for FinishBusy, which sees closeWhenIdle_ and calls close() again.
    if (busyInterrupt_) busyInterrupt_();
    event->ignore();
    return;
  }
  event->accept();
  // Reached only when no job is running.
  if (OnPageClose) OnPageClose();
}

QTableWidget* AddSampleGrid(QVBoxLayout* layout, QWidget* parent) {
  auto* grid = Grid("grdData", {}, parent);
  // A read-only sample; with the last-section stretch off, columns keep their own widths.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setStretchLastSection(false);
  layout->addWidget(grid, 1);
  // The label only states the limit; this function puts no rows in the grid.
  layout->addWidget(new QLabel("Max show 10 records in this grid", parent));
  return grid;
}

TOpenTableDlg::TOpenTableDlg(QWidget* parent) : TWizardDlg("TOpenTableDlg", parent) {
  // Schema row, table row and sample grid carry the names TTableSourceUIPackage and
  // TShowDataSourceUIPackage bind.
  AddSchemaRow(Body(), this);
  auto* row = new QHBoxLayout;
  AddLabeledDropDown(row, "lblSourceTable", "Table", "cbbSourceTable", this);
  Body()->addLayout(row);
  AddSampleGrid(Body(), this);
}

TOpenQueryDlg::TOpenQueryDlg(QWidget* parent) : TWizardDlg("TOpenQueryDlg", parent) {
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Query", this));
  top->addStretch(1);
  auto* wrap = new QCheckBox("Word Wrap", this);
  wrap->setObjectName("chkWordWrap");
  top->addWidget(wrap);
  // Named btnGetFields, the optional button of TSourceQueryUIPackage, though its caption reads
  // "Show Data".
  top->addWidget(Button("btnGetFields", "Show Data", this));
  Body()->addLayout(top);
  auto* sql = new QPlainTextEdit(this);
  sql->setObjectName("edtSql");
  sql->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono("Liberation Mono");
  // The style hint lets Qt pick another monospace font when the named one is missing.
  mono.setStyleHint(QFont::Monospace);
  sql->setFont(mono);
  Body()->addWidget(sql, 1);
  // sql is the context, so the connection goes away with the editor.
  connect(wrap, &QCheckBox::toggled, sql, [sql](bool on) {
    sql->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  AddSampleGrid(Body(), this);
}

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget* parent) : TWizardDlg("TSelectSourceDBSchemaDlg", parent) {
  AddSchemaRow(Body(), this);
  auto* grid = Grid("grdTableList", {"Include", "Table"}, this);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setColumnWidth(0, 70);
  Body()->addWidget(grid, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(Button("btnSelectAll", "Select All", this));
  row->addWidget(Button("btnSelectNone", "Select None", this));
  row->addStretch(1);
  Body()->addLayout(row);
  // Hidden rather than disabled: SetBusy only changes the enabled state, so it never shows Back
  // again here.
  BackButton()->hide();
}

TSaveFileDlg::TSaveFileDlg(const QString& className, bool folder, QWidget* parent)
    : TWizardDlg(className, parent), folder_(folder) {
  auto* form = new QGridLayout;
  // The folder page names its edit edtDataFolder and the file page edtDataFile, the names
  // TDestFolderUIPackage and TDestFileUIPackage bind.
  if (folder) {
    form->addWidget(new QLabel("Folder", this), 0, 0);
    auto* edit = new TFileNameEdit("edtDataFolder", "", "", false, this);
    edit->setObjectName("edtDataFolder");
    edit->SetFolderMode(true);
    form->addWidget(edit, 0, 1);
  } else {
    form->addWidget(new QLabel("File", this), 0, 0);
    auto* edit = new TFileNameEdit("edtDataFile", "", "", true, this);
    edit->setObjectName("edtDataFile");
    form->addWidget(edit, 0, 1);
  }
  auto* encodingLabel = new QLabel("Encoding", this);
  auto* encoding = DropDown("cbbEncoding", this);
  for (const char* e : {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"}) encoding->addItem(e);
  // UTF-8 is the starting choice of the five.
  encoding->setCurrentText("UTF-8");
  encodingLabel->setBuddy(encoding);
  if (folder) {
    form->addWidget(encodingLabel, 1, 0);
    form->addWidget(encoding, 1, 1, Qt::AlignLeft);
  } else {
    // Encoding and file type share a row: the file type only matters for
    // the name's extension.
    auto* row = new QHBoxLayout;
    row->addWidget(encoding);
    row->addSpacing(16);
    auto* typeLabel = new QLabel("File Type", this);
    auto* type = DropDown("cbbDestFileType", this);
    typeLabel->setBuddy(type);
    row->addWidget(typeLabel);
    row->addWidget(type);
    row->addStretch(1);
    form->addWidget(encodingLabel, 1, 0);
    form->addLayout(row, 1, 1);
  }
  form->setColumnStretch(1, 1);
  Body()->addLayout(form);
  formatArea_ = new QGroupBox("Format", this);
  formatArea_->setObjectName("grpFormat");
  Body()->addWidget(formatArea_);
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(new QLabel("Columns Map", this));
  if (folder) {
    // Only the folder page gets cbMapColumns; TFieldMapUIPackage looks it up as optional.
    auto* map = new QCheckBox("Map Columns For Similar Files", this);
    map->setObjectName("cbMapColumns");
    mapRow->addWidget(map);
  }
  mapRow->addStretch(1);
  Body()->addLayout(mapRow);
  auto* grid = Grid("grdFields", {"Include", "Source Column", "Destination Column", "Date Format", "NullIf", "IsNumeric"},
                    this);
  grid->setColumnWidth(0, 60);
  grid->setColumnWidth(1, 150);
  grid->setColumnWidth(2, 150);
  grid->setColumnWidth(3, 140);
  grid->setColumnWidth(4, 80);
  grid->horizontalHeader()->setStretchLastSection(false);
  // The date format takes the room left, so the grid fills the page and a
  // long format stays on one line.
  grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  grid->setWordWrap(false);
  // IsNumeric, column 5, shows on folder pages only.
  if (!folder) grid->setColumnHidden(5, true);
  Body()->addWidget(grid, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(Button("btnSelectAll", "Select All", this));
  row->addWidget(Button("btnSelectNone", "Select None", this));
  row->addStretch(1);
  Body()->addLayout(row);
  // Takes the room of a hidden column grid (a folder page without "Map
  // Columns For Similar Files"), so the rows above keep their places; the
  // grid's own stretch wins while it shows.
  Body()->addStretch(0);
}

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg("TItemMapDlg", parent) {
  auto* grid = Grid("grdTables", {"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"}, this);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setColumnWidth(0, 60);
  grid->setColumnWidth(1, 220);
  grid->setColumnWidth(2, 200);
  grid->setColumnWidth(3, 120);
  // Result and Rows are columns 4 and 5, the StatusColumn and RecordsColumn defaults of
  // TItemMapColumnConfig; they start hidden.
  grid->setColumnHidden(4, true);
  grid->setColumnHidden(5, true);
  Body()->addWidget(grid, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(Button("btnSelectAll", "Select All", this));
  row->addWidget(Button("btnSelectNone", "Select None", this));
  row->addStretch(1);
  Body()->addLayout(row);
}

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TSummaryDlg("TSimpleSummaryDlg", parent) {
  Body()->addWidget(new QLabel("Summary", this));
  summary_ = new QPlainTextEdit(this);
  summary_->setObjectName("memSummary");
  summary_->setReadOnly(true);
  Body()->addWidget(summary_, 1);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Convert Rows ", this), 0, 0);
  auto* rows = DropDown("cbbConvertRows", this);
  // Index 0 is "All" and 1 is "Part", which the index > 0 test in TConvertRowsSelectView relies
  // on.
  rows->addItems({"All", "Part"});
  grid->addWidget(rows, 0, 1);
  auto* count = new QSpinBox(this);
  count->setObjectName("edtConvertRows");
  // Up to 2000000000, inside the int range the spin box holds.
  count->setRange(0, 2000000000);
  grid->addWidget(count, 0, 2);
  grid->addWidget(Label("lblSkipRows", "Skip Rows", this), 0, 3);
  auto* skip = new QSpinBox(this);
  skip->setObjectName("edtSkipRows");
  skip->setRange(0, 2000000000);
  grid->addWidget(skip, 0, 4);
  grid->addWidget(new QLabel("Errors to allow", this), 1, 0);
  auto* errors = new QSpinBox(this);
  errors->setObjectName("edtErrorsToAllow");
  errors->setRange(0, 2000000000);
  grid->addWidget(errors, 1, 1);
  // Column 5 holds no control; its stretch keeps the controls packed to the left.
  grid->setColumnStretch(5, 1);
  Body()->addLayout(grid);
  // The log file gets the whole width: its path is long.
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(new QLabel("Log File", this));
  auto* log = new TFileNameEdit("edtLogFile", "Log files (*.log)|*.log", "log", true, this);
  log->setObjectName("edtLogFile");
  logRow->addWidget(log, 1);
  Body()->addLayout(logRow);
  // This page's Next starts the run, so it reads Run.
  NextButton()->setText("Run");
}

void TSimpleSummaryDlg::ShowSummary(const std::string& text) {
  // Windows line ends become single line feeds before the text is shown.
  summary_->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
}

TConvertDlg::TConvertDlg(const QString& className, bool all, QWidget* parent) : TWizardDlg(className, parent) {
  auto* notice = Label("lblNotice", "Converting data, the progress shows below.", this);
  Body()->addWidget(notice);
  // Adds one progress row, bar and percent label, then the message and notify labels below it.
  auto addBar = [this](const char* bar, const char* percent, const char* message, const char* notify) {
    auto* row = new QHBoxLayout;
    auto* pb = new QProgressBar(this);
    pb->setObjectName(bar);
    pb->setTextVisible(false);
    row->addWidget(pb, 1);
    auto* p = Label(percent, "0%", this);
    p->setMinimumWidth(48);
    row->addWidget(p);
    Body()->addLayout(row);
    // Long file names wrap instead of widening the page.
    for (const char* name : {message, notify}) {
      QLabel* label = Label(name, "", this);
      label->setWordWrap(true);
      Body()->addWidget(label);
    }
  };
  // all adds the batch bar above the item bar; both sets of names match
  // TProgressBatchOutputUIPackage and TOutputUIPackage.
  if (all) addBar("pbBatch", "lblBatchPercent", "lblBatchMessage", "lblBatchNotify");
  addBar("pbConvert", "lblPercent", "lblMessage", "lblNotify");
  Body()->addWidget(new QLabel("Output", this));
  output_ = new QPlainTextEdit(this);
  output_->setObjectName("memOutput");
  output_->setReadOnly(true);
  Body()->addWidget(output_, 1);
  // Next and Cancel are hidden; Stop and Close take their place at the right end.
  NextButton()->hide();
  CancelButton()->hide();
  stop_ = Button("btnStop", "Stop", this);
  close_ = Button("btnClose", "Close", this);
  close_->setToolTip("Close wizard and see import results");
  save_ = Button("btnSaveSession", "Save Session", this);
  view_ = Button("btnView", "View", this);
  ButtonBar()->insertWidget(1, view_);
  // Both inserts go to index 1, after the busy label: View goes in first and Save Session in front
  // of it, giving Save Session, View, stretch, Back, Stop, Close.
  ButtonBar()->insertWidget(1, save_);
  ButtonBar()->addWidget(stop_);
  ButtonBar()->addWidget(close_);
  // Stop and View stay off until SetRunning and SetFinished change them.
  stop_->setEnabled(false);
  view_->setEnabled(false);
  connect(stop_, &QPushButton::clicked, this, [this] {
    // The executor writes "Stopped" into the output lines itself.
    if (OnStop) OnStop();
    // Close comes back at once, without waiting for SetFinished.
    close_->setEnabled(true);
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    if (OnSaveSession) OnSaveSession();
  });
  connect(view_, &QPushButton::clicked, this, [this] {
    if (OnView) OnView();
  });
  // Only "Close" offers to save; the other ways of closing do not ask.
  connect(close_, &QPushButton::clicked, this, [this] {
    // Without OnCloseQuery the page closes; with it, only when it returns true.
    if (!OnCloseQuery || OnCloseQuery()) close();
  });
}

// Close, Save Session and View stay off while running; closeEvent checks running_.
void TConvertDlg::SetRunning() {
  running_ = true;
  BackButton()->setEnabled(false);
  close_->setEnabled(false);
  save_->setEnabled(false);
  view_->setEnabled(false);
  stop_->setEnabled(true);
}

void TConvertDlg::SetFinished() {
  running_ = false;
  // Back is enabled unconditionally here.
  BackButton()->setEnabled(true);
  close_->setEnabled(true);
  save_->setEnabled(true);
  view_->setEnabled(true);
  stop_->setEnabled(false);
}

void TConvertDlg::AddOutputLine(const QString& line) { output_->appendPlainText(line); }

void TConvertDlg::closeEvent(QCloseEvent* event) {
  // A page never disappears under a running export: the close stops the
  // run and the wizard closes once the run has returned.
  if (running_ && OnCloseWhileRunning && !OnCloseWhileRunning()) {
    event->ignore();
    return;
  }
  // The base check still defers the close while a RunBusy job is active.
  TWizardDlg::closeEvent(event);
}

}  // namespace rowspill
