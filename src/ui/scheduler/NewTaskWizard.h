// "Scheduled task wizard": makes one task with one trigger in five pages,
// "Custom Data" (the program and how it starts), "Task Name" (the name and
// the trigger kind), "Trigger Details" (skipped for kinds without
// details), "Account Info" and "Finish". The task is stored only on
// "&Finish"; cancelling at any point leaves the scheduler as it was.
//
// Trigger kinds the scheduler cannot keep stay in the list, marked, and
// choosing one shows the scheduler's reason with "&Next >" disabled.
//
// The scheduler is not owned and must outlive the wizard.
#pragma once

#include <QDialog>

#include "batch/TaskScheduler.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace rowspill {

class TTriggerPanel;

class TNewTaskWizard : public QDialog {
  Q_OBJECT
 public:
  enum TPage { CustomData = 0, TaskName, TriggerDetails, AccountInfo, Finish };

  // `program`: what "Application:" starts with (this program when empty).
  TNewTaskWizard(TTaskScheduler& scheduler, const QString& program, QWidget* parent = nullptr);

  TPage Page() const;
  // "&Next >" and "< &Back" as the buttons do them.
  void Next();
  void Back();
  bool CanGoNext() const;
  // Whether a task was stored.
  bool Saved() const { return saved_; }
  // The task as the pages describe it now.
  TScheduledTask Task() const;
  // The list entry's trigger kind (position p gives kind p for the first
  // four, the monthly one 4 with "T&he", and p + 1 from the fifth on).
  static TTriggerKind KindOfEntry(int row, bool monthlyByWeekDay);
  // The entry of a kind (both monthly kinds give the "Monthly" entry).
  static int EntryOfKind(TTriggerKind kind);
  // The entries' captions.
  static QStringList KindEntries();

 private:
  QWidget* CustomDataPage();
  QWidget* TaskNamePage();
  QWidget* AccountPage();
  QWidget* FinishPage();
  void ShowPage(TPage page);
  void UpdateButtons();
  // The chosen kind before the details say monthly-by-week-day; -1 without one.
  int ChosenEntry() const;

  TTaskScheduler& scheduler_;
  QStackedWidget* pages_;
  QLineEdit* edtApplication;
  QLineEdit* edtParameters;
  QLineEdit* edtWorkDir;
  QLineEdit* edtCreator;
  QLineEdit* edtComments;
  QLineEdit* edtTaskName;
  QListWidget* lbTriggerKind;
  QLabel* lblKindNote;
  TTriggerPanel* pnlTrigger;
  QLineEdit* edtAccount;
  QLabel* lblFinishName;
  QLabel* lblFinishSchedule;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  bool saved_ = false;
};

}  // namespace rowspill
