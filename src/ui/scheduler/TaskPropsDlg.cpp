/*
 * Edits an existing task in a three-tab dialog: the program fields, the schedule and the disabled
 * flag. original_ keeps the task as it was opened, and Task() starts from that copy and overlays
 * the dialog's fields. UpdateSchedule() recomputes the schedule labels from Task() whenever the
 * trigger panel changes. When OK is pressed, Save() writes Task() to the scheduler together with
 * the original name. The rows of the trigger kind combo use the same numbering as the new-task
 * wizard, through its static helpers.
 */
#include "ui/scheduler/TaskPropsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/UiTools.h"
#include "ui/scheduler/NewTaskWizard.h"
#include "ui/scheduler/TriggerPanel.h"

namespace rowspill {

namespace {

// Creates a line edit preset with the task's text and tagged with an object name.
QLineEdit* Edit(const QString& name, const std::string& text, QWidget* parent) {
  auto* e = new QLineEdit(Q(text), parent);
  e->setObjectName(name);
  return e;
}

// A label for a value that the user cannot edit but can select with the mouse.
QLabel* Value(const QString& name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

TTaskPropsDlg::TTaskPropsDlg(TTaskScheduler& scheduler, const TScheduledTask& task, QWidget* parent)
    : QDialog(parent), scheduler_(scheduler), original_(task) {
  setObjectName("PropsDlg");
  setWindowTitle(Q(task.Name));
  tabs_ = new QTabWidget(this);

  auto* taskPage = new QWidget(tabs_);
  edtApplication = Edit("edtApplication", task.ApplicationName, taskPage);
  edtParameters = Edit("edtParameters", task.Parameters, taskPage);
  edtWorkDir = Edit("edtWorkDir", task.WorkingDirectory, taskPage);
  edtCreator = Edit("edtCreator", task.Creator, taskPage);
  edtComment = Edit("edtComment", task.Comment, taskPage);
  auto* taskForm = new QFormLayout(taskPage);
  taskForm->addRow("Application:", edtApplication);
  taskForm->addRow("Parameters:", edtParameters);
  taskForm->addRow("Work Dir:", edtWorkDir);
  taskForm->addRow("Creator:", edtCreator);
  taskForm->addRow("Comment:", edtComment);
  tabs_->addTab(taskPage, "Task");

  auto* schedulePage = new QWidget(tabs_);
  // The run state is read only once, so the last run time does not change while the dialog is
  // open.
  const TTaskRunState state = scheduler_.RunState(task);
  lblLastRunTime = Value("lblLastRunTime", schedulePage);
  lblLastRunTime->setText(Q(LocalTimeText(state.LastRunTime)));
  lblNextRunTime = Value("lblNextRunTime", schedulePage);
  lblSchedule = Value("lblSchedule", schedulePage);
  lblSchedule->setWordWrap(true);
  cbKind = new QComboBox(schedulePage);
  cbKind->setObjectName("cbKind");
  cbKind->addItems(TNewTaskWizard::KindEntries());
  // Disabling items needs the combo's item model. QComboBox's default model is a
  // QStandardItemModel; with any other model, the loop disables nothing.
  auto* kinds = qobject_cast<QStandardItemModel*>(cbKind->model());
  for (int row = 0; row < cbKind->count(); ++row) {
    const TTriggerSupport support = scheduler_.TriggerSupport(TNewTaskWizard::KindOfEntry(row, false));
    if (support.Available || !kinds) continue;
    QStandardItem* item = kinds->item(row);
    item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    item->setToolTip(Q(support.Reason));
  }
  lblKindNote = Value("lblKindNote", schedulePage);
  lblKindNote->setWordWrap(true);
  pnlTrigger = new TTriggerPanel(schedulePage);
  // The panel gets the trigger before the combo index is set. The combo's signal is connected only
  // further down, so this setCurrentIndex does not reach KindChosen(), and the panel keeps the
  // task's trigger unchanged.
  pnlTrigger->SetTrigger(task.Trigger);
  // Both monthly kinds select the "Monthly" row.
  cbKind->setCurrentIndex(TNewTaskWizard::EntryOfKind(task.Trigger.Kind));
  auto* scheduleForm = new QFormLayout;
  scheduleForm->addRow("Last Run Time:", lblLastRunTime);
  scheduleForm->addRow("Next Run Time:", lblNextRunTime);
  scheduleForm->addRow("Schedule:", lblSchedule);
  scheduleForm->addRow("Schedule Task:", cbKind);
  auto* scheduleTop = new QVBoxLayout(schedulePage);
  scheduleTop->addLayout(scheduleForm);
  scheduleTop->addWidget(lblKindNote);
  scheduleTop->addWidget(pnlTrigger, 1);
  tabs_->addTab(schedulePage, "Schedule");

  auto* settingsPage = new QWidget(tabs_);
  cbDisabled = new QCheckBox("Disabled", settingsPage);
  cbDisabled->setObjectName("cbDisabled");
  cbDisabled->setChecked(!task.Enabled);
  auto* settingsTop = new QVBoxLayout(settingsPage);
  settingsTop->addWidget(cbDisabled);
  settingsTop->addStretch();
  tabs_->addTab(settingsPage, "Settings");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  // The dialog closes only when Save() succeeds. On failure it stays open with the edits intact.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Save()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(cbKind, &QComboBox::currentIndexChanged, this, [this](int entry) { KindChosen(entry); });
  connect(pnlTrigger, &TTriggerPanel::Changed, this, [this] { UpdateSchedule(); });

  auto* top = new QVBoxLayout(this);
  top->addWidget(tabs_, 1);
  top->addWidget(buttons);
  setMinimumSize(fontMetrics().horizontalAdvance('x') * 80, fontMetrics().height() * 28);
  // Fills the schedule labels once for the opening state.
  UpdateSchedule();
}

// Applies a newly chosen row to the panel and keeps the panel's other trigger fields.
void TTaskPropsDlg::KindChosen(int entry) {
  // A value of -1 means the combo has no current row, so there is nothing to apply.
  if (entry < 0) return;
  TTaskTrigger t = pnlTrigger->Trigger();
  t.Kind = TNewTaskWizard::KindOfEntry(entry, false);
  // Choosing "Monthly" yields the by-date kind, but a task opened as by-week-day keeps that
  // variant.
  if (t.Kind == TTriggerKind::MonthlyDate && original_.Trigger.Kind == TTriggerKind::MonthlyDow)
    t.Kind = TTriggerKind::MonthlyDow;
  // A trigger with no begin year gets today's date, for example a trigger whose year is 0 that is
  // then switched to "Daily".
  if (t.BeginYear == 0) {
    const QDate today = QDate::currentDate();
    t.BeginYear = today.year();
    t.BeginMonth = today.month();
    t.BeginDay = today.day();
  }
  pnlTrigger->SetTrigger(t);
}

// Fields the dialog does not show, such as the name, come from original_. For kinds without
// details only the kind is replaced; the rest of the original trigger is kept and the panel is
// ignored.
TScheduledTask TTaskPropsDlg::Task() const {
  TScheduledTask t = original_;
  t.ApplicationName = S(edtApplication->text().trimmed());
  t.Parameters = S(edtParameters->text());
  t.WorkingDirectory = S(edtWorkDir->text().trimmed());
  t.Creator = S(edtCreator->text());
  t.Comment = S(edtComment->text());
  t.Enabled = !cbDisabled->isChecked();
  // With no current row, row 0 is used.
  const TTriggerKind kind = TNewTaskWizard::KindOfEntry(std::max(cbKind->currentIndex(), 0), false);
  if (kind <= TTriggerKind::MonthlyDow) {
    t.Trigger = pnlTrigger->Trigger();
  } else {
    t.Trigger.Kind = kind;
  }
  return t;
}

// The next run time is computed from the edited trigger against the current time. The note shows
// the scheduler's reason when the edited kind is unsupported.
void TTaskPropsDlg::UpdateSchedule() {
  const TScheduledTask t = Task();
  lblSchedule->setText(Q(ScheduleText(t.Trigger)));
  lblNextRunTime->setText(Q(LocalTimeText(NextRunTime(t.Trigger, std::time(nullptr)))));
  const TTriggerSupport support = scheduler_.TriggerSupport(t.Trigger.Kind);
  lblKindNote->setText(support.Available ? QString() : "Not available here: " + Q(support.Reason));
}

// The original name is passed along with the edited task. A thrown error is shown and reported as
// false, so the dialog stays open.
bool TTaskPropsDlg::Save() {
  try {
    scheduler_.SaveTask(Task(), original_.Name);
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
    return false;
  }
  return true;
}

}  // namespace rowspill
