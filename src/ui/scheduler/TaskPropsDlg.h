// The properties of one stored task in three pages: "Task" (what it
// starts), "Schedule" (its last and next run and its trigger) and
// "Settings" (whether it is disabled). "OK" stores the changes, replacing
// the task; "Cancel" leaves it as it was.
//
// The scheduler is not owned and must outlive the dialog.
#pragma once

#include <QDialog>

#include "batch/TaskScheduler.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace rowspill {

class TTriggerPanel;

class TTaskPropsDlg : public QDialog {
  Q_OBJECT
 public:
  TTaskPropsDlg(TTaskScheduler& scheduler, const TScheduledTask& task, QWidget* parent = nullptr);

  // The task as the pages describe it now.
  TScheduledTask Task() const;
  // Stores the task; false (the reason shown) keeps the dialog open.
  bool Save();

 private:
  void KindChosen(int entry);
  void UpdateSchedule();

  TTaskScheduler& scheduler_;
  TScheduledTask original_;
  QTabWidget* tabs_;
  QLineEdit* edtApplication;
  QLineEdit* edtParameters;
  QLineEdit* edtWorkDir;
  QLineEdit* edtCreator;
  QLineEdit* edtComment;
  QLabel* lblLastRunTime;
  QLabel* lblNextRunTime;
  QLabel* lblSchedule;
  QComboBox* cbKind;
  QLabel* lblKindNote;
  TTriggerPanel* pnlTrigger;
  QCheckBox* cbDisabled;
};

}  // namespace rowspill
