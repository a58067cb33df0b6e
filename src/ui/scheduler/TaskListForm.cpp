/*
 * Shows the scheduler's tasks in a tree widget, one row per task, and drives them through eight
 * actions shared by the menu bar, the toolbar and the context menu. Each row stores only its
 * task's name, and TaskOf() looks the task up in the scheduler on demand. FillList() re-reads the
 * scheduler and rebuilds the rows. UpdateStates() only rewrites the texts of existing rows and
 * keeps a polling timer running while a task shows as running or a recent run is still expected.
 * The free functions create the scheduler through a replaceable factory and keep it alive for the
 * whole modal window.
 */
#include "ui/scheduler/TaskListForm.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "batch/CrontabScheduler.h"
#include "ui/UiTools.h"
#include "ui/scheduler/NewTaskWizard.h"
#include "ui/scheduler/TaskPropsDlg.h"

namespace rowspill {

namespace {

// This is a function-local static, so it exists before its first use; it stays empty until
// SetTaskSchedulerFactory() installs a factory.
TTaskSchedulerFactory& Factory() {
  static TTaskSchedulerFactory factory;
  return factory;
}

// Polling period of 2 seconds, used while runs are being watched.
constexpr int kPollMs = 2000;

}  // namespace

void SetTaskSchedulerFactory(TTaskSchedulerFactory factory) { Factory() = std::move(factory); }

// An installed factory takes precedence; otherwise the crontab scheduler is created.
std::unique_ptr<TTaskScheduler> NewTaskScheduler() {
  if (Factory()) return Factory()();
  return std::make_unique<TCrontabScheduler>();
}

TTaskListForm::TTaskListForm(TTaskScheduler& scheduler, QWidget* parent) : QDialog(parent), scheduler_(scheduler) {
  setObjectName("TaskListForm");
  setWindowTitle("Task Scheduler");
  // The title names the scheduler's target computer, which is read only once, here.
  lblTitle = new QLabel(Q(" Scheduled tasks on " + scheduler_.TargetComputerName()), this);
  lblTitle->setObjectName("pnlTitle");
  lblTitle->setAutoFillBackground(true);
  lblTitle->setBackgroundRole(QPalette::Dark);
  lblTitle->setForegroundRole(QPalette::BrightText);
  QFont f = lblTitle->font();
  f.setBold(true);
  lblTitle->setFont(f);
  lblTitle->setMargin(fontMetrics().height() / 3);

  lblService = new QLabel(this);
  lblService->setObjectName("lblService");
  lblService->setWordWrap(true);
  // Shows the scheduler's service problem in red; FillList() hides the label when there is none.
  lblService->setStyleSheet("color: #FF0000");

  list_ = new QTreeWidget(this);
  list_->setObjectName("lvTasks");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setHeaderLabels(
      {"Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Last Result", "Creator"});
  // With sorting off, rows keep the order in which Tasks() returns them.
  list_->setSortingEnabled(false);

  // Each action gets the object name "act" plus its caption without spaces, so "New Task" gives
  // "actNewTask". Each is also kept in commands_, so Command() can find it by caption.
  auto command = [this](const QString& caption, QStyle::StandardPixmap icon, auto slot) {
    auto* a = new QAction(style()->standardIcon(icon), caption, this);
    a->setObjectName("act" + QString(caption).remove(' '));
    connect(a, &QAction::triggered, this, slot);
    commands_.push_back(a);
    return a;
  };
  QAction* run = command("Run", QStyle::SP_MediaPlay, [this] { RunSelected(); });
  QAction* enable = command("Enable", QStyle::SP_DialogApplyButton, [this] { SetSelectedEnabled(true); });
  QAction* disable = command("Disable", QStyle::SP_DialogCancelButton, [this] { SetSelectedEnabled(false); });
  QAction* del = command("Delete", QStyle::SP_TrashIcon, [this] { DeleteSelected(); });
  QAction* props = command("Properties", QStyle::SP_FileDialogDetailedView, [this] { EditSelected(); });
  QAction* add = command("New Task", QStyle::SP_FileIcon, [this] { NewTask(); });
  QAction* refresh = command("Refresh", QStyle::SP_BrowserReload, [this] { FillList(); });
  QAction* close = command("Close", QStyle::SP_DialogCloseButton, [this] { reject(); });
  del->setShortcut(QKeySequence::Delete);
  refresh->setShortcut(QKeySequence::Refresh);

  auto* menuBar = new QMenuBar(this);
  QMenu* taskMenu = menuBar->addMenu("&Task");
  taskMenu->addActions({run, enable, disable, del, props});
  taskMenu->addSeparator();
  taskMenu->addActions({add, refresh});
  taskMenu->addSeparator();
  taskMenu->addAction(close);
  auto* toolBar = new QToolBar(this);
  toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toolBar->addActions({add, run, props, del});
  toolBar->addSeparator();
  toolBar->addAction(refresh);

  // The timer is created stopped; only UpdateStates() starts or stops it.
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, [this] { UpdateStates(); });
  // A selection change only re-evaluates which commands apply; it does not re-read any task.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
  connect(list_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowContextMenu(p); });

  auto* top = new QVBoxLayout(this);
  top->setMenuBar(menuBar);
  top->addWidget(toolBar);
  top->addWidget(lblTitle);
  top->addWidget(lblService);
  top->addWidget(list_, 1);
  resize(fontMetrics().horizontalAdvance('x') * 150, fontMetrics().height() * 24);
  // The tasks are read once at opening, and polling begins only if that read shows a running task.
  FillList();
}

// Linear search by caption that returns nullptr for an unknown caption. Every caller in this form
// uses a caption created in the constructor.
QAction* TTaskListForm::Command(const QString& caption) const {
  for (QAction* a : commands_)
    if (a->text() == caption) return a;
  return nullptr;
}

// Collects the selected top-level rows in list order, top to bottom.
std::vector<QTreeWidgetItem*> TTaskListForm::SelectedRows() const {
  std::vector<QTreeWidgetItem*> rows;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) rows.push_back(list_->topLevelItem(i));
  return rows;
}

// The name comes from Qt::UserRole of the name column, not from the displayed text. A null result
// means the scheduler no longer has that task.
const TScheduledTask* TTaskListForm::TaskOf(const QTreeWidgetItem* row) const {
  return scheduler_.FindTask(S(row->data(colName, Qt::UserRole).toString()));
}

// Selected names are saved before clear(), and rows with the same names are selected again
// afterwards. A selected task renamed elsewhere therefore comes back unselected.
void TTaskListForm::FillList() {
  QStringList selected;
  for (QTreeWidgetItem* row : SelectedRows()) selected << row->data(colName, Qt::UserRole).toString();
  list_->clear();
  try {
    // The busy cursor lives only inside the try block, so it is gone before any error message
    // appears. After a failed read, the list is still filled from whatever Tasks() then returns.
    TBusyCursor busy;
    scheduler_.Refresh();
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
  }
  const std::string problem = scheduler_.ServiceProblem();
  lblService->setText(Q(problem));
  lblService->setVisible(!problem.empty());
  QFileIconProvider icons;
  // New rows get only their key, icon and selection here; UpdateStates() below fills in their
  // texts.
  for (const TScheduledTask& task : scheduler_.Tasks()) {
    auto* row = new QTreeWidgetItem(list_);
    row->setData(colName, Qt::UserRole, Q(task.Name));
    row->setIcon(colName, icons.icon(QFileInfo(Q(task.ApplicationName))));
    row->setSelected(selected.contains(Q(task.Name)));
  }
  UpdateStates();
  // Column widths are fitted only after UpdateStates() has set the texts.
  for (int c = 0; c < colCount; ++c) list_->resizeColumnToContents(c);
}

// Disabled tasks show "Never" as their next run. A single `now` feeds both the next run time and
// the status, so the two columns agree.
void TTaskListForm::FillRow(QTreeWidgetItem* row, const TScheduledTask& task) {
  const std::time_t now = std::time(nullptr);
  const TTaskRunState state = scheduler_.RunState(task);
  row->setText(colName, Q(task.Name));
  row->setText(colSchedule, Q(ScheduleText(task.Trigger)));
  row->setText(colNextRun, Q(task.Enabled ? LocalTimeText(NextRunTime(task.Trigger, now)) : "Never"));
  row->setText(colLastRun, Q(LocalTimeText(state.LastRunTime)));
  row->setText(colStatus, Q(TaskStatusText(task, state, now)));
  row->setText(colLastResult, Q(state.LastResult));
  row->setText(colCreator, Q(task.Creator));
  row->setToolTip(colName, Q(task.Comment));
}

// Rewrites every row whose task still exists and leaves rows of vanished tasks as they were.
void TTaskListForm::UpdateStates() {
  bool running = false;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list_->topLevelItem(i);
    if (const TScheduledTask* task = TaskOf(row)) {
      FillRow(row, *task);
      running = running || row->text(colStatus) == "Running";
    }
  }
  // Polling also continues until pollAtLeastUntil_, which covers a run that does not show as
  // "Running" yet.
  running = running || std::time(nullptr) < pollAtLeastUntil_;
  // Starting the timer only when it is inactive avoids resetting its interval on every poll.
  if (running && !poll_->isActive()) poll_->start();
  if (!running) poll_->stop();
  // Enable and Disable depend on the tasks' states, so the commands are re-evaluated after each
  // refresh.
  UpdateCommands();
}

// Enable needs at least one selected disabled task, and Disable needs one selected enabled task;
// one of each enables both. Run and Delete need any selection, and Properties needs exactly one
// row.
void TTaskListForm::UpdateCommands() {
  const std::vector<QTreeWidgetItem*> rows = SelectedRows();
  bool anyEnabled = false, anyDisabled = false;
  for (QTreeWidgetItem* row : rows)
    if (const TScheduledTask* t = TaskOf(row)) (t->Enabled ? anyEnabled : anyDisabled) = true;
  Command("Run")->setEnabled(!rows.empty());
  Command("Delete")->setEnabled(!rows.empty());
  Command("Properties")->setEnabled(rows.size() == 1);
  Command("Enable")->setEnabled(anyDisabled);
  Command("Disable")->setEnabled(anyEnabled);
}

// Right-clicking a selected row offers the task commands; anywhere else offers only New Task and
// Refresh. `pos` is in viewport coordinates, so itemAt takes it as it is and exec maps it from the
// viewport.
void TTaskListForm::ShowContextMenu(const QPoint& pos) {
  QMenu menu(this);
  QTreeWidgetItem* row = list_->itemAt(pos);
  if (row && row->isSelected()) {
    menu.addActions({Command("Run"), Command("Enable"), Command("Disable"), Command("Delete"), Command("Properties")});
  } else {
    menu.addActions({Command("New Task"), Command("Refresh")});
  }
  menu.exec(list_->viewport()->mapToGlobal(pos));
}

// Runs each selected task in turn. A failure shows its error, and the remaining tasks still run.
void TTaskListForm::RunSelected() {
  for (QTreeWidgetItem* row : SelectedRows()) {
    const TScheduledTask* task = TaskOf(row);
    if (!task) continue;
    try {
      scheduler_.RunTask(*task);
      // Keeps polling for at least 10 seconds after each successful start.
      pollAtLeastUntil_ = std::time(nullptr) + 10;
    } catch (const std::exception& e) {
      ErrorMessage(this, Q(e.what()));
    }
  }
  UpdateStates();
}

void TTaskListForm::DeleteSelected() {
  std::vector<QTreeWidgetItem*> rows = SelectedRows();
  // Nothing happens without a selection or without the user's confirmation.
  if (rows.empty() || !WarningConfirm(this, "Are you sure you want to delete the selected task(s)?")) return;
  // Rows are handled from bottom to top. Each row is removed as soon as its task is deleted,
  // without re-reading the list.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const QString name = (*it)->data(colName, Qt::UserRole).toString();
    try {
      scheduler_.DeleteTask(S(name));
      delete *it;
    } catch (const std::exception& e) {
      // The task stays in the table, so its row stays too.
      ErrorMessage(this, Q(e.what()));
    }
  }
  UpdateCommands();
}

// Saves a changed copy of each selected task whose state differs, so the found task is not edited
// in place. Failures are reported per task, and the list is rebuilt at the end either way.
void TTaskListForm::SetSelectedEnabled(bool enabled) {
  for (QTreeWidgetItem* row : SelectedRows()) {
    const TScheduledTask* task = TaskOf(row);
    if (!task || task->Enabled == enabled) continue;
    TScheduledTask changed = *task;
    changed.Enabled = enabled;
    try {
      scheduler_.SaveTask(changed);
    } catch (const std::exception& e) {
      ErrorMessage(this, Q(e.what()));
    }
  }
  FillList();
}

// The properties dialog opens only for a single selected row. The list is rebuilt after it closes,
// whether OK or Cancel was pressed.
void TTaskListForm::EditSelected() {
  const std::vector<QTreeWidgetItem*> rows = SelectedRows();
  if (rows.size() != 1) return;
  const TScheduledTask* task = TaskOf(rows[0]);
  if (!task) return;
  TTaskPropsDlg dialog(scheduler_, *task, this);
  dialog.exec();
  FillList();
}

// The list is re-read only when the wizard saved a task.
bool TTaskListForm::NewTaskFor(const QString& program) {
  TNewTaskWizard wizard(scheduler_, program, this);
  wizard.exec();
  if (wizard.Saved()) FillList();
  return wizard.Saved();
}

void TTaskListForm::NewTask() { NewTaskFor(QString()); }

void ShowTaskList(QWidget* parent) {
  // `scheduler` is declared before the form, so it is destroyed after the form, as the form
  // requires.
  std::unique_ptr<TTaskScheduler> scheduler = NewTaskScheduler();
  TTaskListForm form(*scheduler, parent);
  form.exec();
}

// The wizard runs first for the batch file, and the task list opens afterwards whether or not a
// task was saved.
void ScheduleBatchFile(const QString& batchFile, QWidget* parent) {
  std::unique_ptr<TTaskScheduler> scheduler = NewTaskScheduler();
  TTaskListForm form(*scheduler, parent);
  form.NewTaskFor(batchFile);
  form.exec();
}

}  // namespace rowspill
