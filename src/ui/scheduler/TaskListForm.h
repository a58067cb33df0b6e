// "Task Scheduler": the scheduler's tasks, one row each, with the commands
// that run, enable, disable, delete and edit them and make new ones.
//
// The list is read when the window opens and on "Refresh"; while a task
// it shows runs, the state columns are read again every few seconds so
// that the row moves from "Running" to the run's result.
//
// The scheduler is not owned and must outlive the window.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "batch/TaskScheduler.h"

class QAction;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace rowspill {

class TTaskListForm : public QDialog {
  Q_OBJECT
 public:
  enum TColumn { colName = 0, colSchedule, colNextRun, colLastRun, colStatus, colLastResult, colCreator, colCount };

  explicit TTaskListForm(TTaskScheduler& scheduler, QWidget* parent = nullptr);

  QTreeWidget* List() const { return list_; }
  // The command of that caption ("Run", "Delete", "Properties", "New Task",
  // "Refresh", "Enable", "Disable", "Close").
  QAction* Command(const QString& caption) const;

  // Reads the tasks again and fills the rows.
  void FillList();
  // The commands, on the selected rows.
  void RunSelected();
  void DeleteSelected();
  void SetSelectedEnabled(bool enabled);
  void EditSelected();
  void NewTask();

  // Runs the new-task wizard for `program`; true when a task was stored.
  bool NewTaskFor(const QString& program);

 private:
  std::vector<QTreeWidgetItem*> SelectedRows() const;
  const TScheduledTask* TaskOf(const QTreeWidgetItem* row) const;
  void FillRow(QTreeWidgetItem* row, const TScheduledTask& task);
  // Reads the run state of every row again.
  void UpdateStates();
  void UpdateCommands();
  void ShowContextMenu(const QPoint& pos);

  TTaskScheduler& scheduler_;
  QLabel* lblTitle;
  QLabel* lblService;
  QTreeWidget* list_;
  QTimer* poll_;
  // Rows are read again until then even if nothing shows as running yet,
  // so a run that starts or ends between two looks is not missed.
  std::time_t pollAtLeastUntil_ = 0;
  std::vector<QAction*> commands_;
};

// Makes the scheduler the windows work on (the user's crontab unless a
// test installs another).
using TTaskSchedulerFactory = std::function<std::unique_ptr<TTaskScheduler>()>;
void SetTaskSchedulerFactory(TTaskSchedulerFactory factory);
std::unique_ptr<TTaskScheduler> NewTaskScheduler();

// The main window's "Scheduled Tasks": the task list, modal.
void ShowTaskList(QWidget* parent);
// The batch file dialog's "Create && Schedule Task": the wizard for the
// batch file, then the task list, modal.
void ScheduleBatchFile(const QString& batchFile, QWidget* parent);

}  // namespace rowspill
