// The task list, the new-task wizard and the properties dialog over the
// real crontab (in a sandboxed spool): a batch file made in the batch
// dialog is scheduled, listed, run now, edited, disabled and deleted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <regex>

#include "UiTestSupport.h"
#include "base/StrUtils.h"
#include "batch/BatchOptions.h"
#include "batch/CrontabScheduler.h"
#include "source/LogonOption.h"
#include "support/CrontabSandbox.h"
#include "support/TempDir.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/FileNameEdit.h"
#include "ui/scheduler/NewTaskWizard.h"
#include "ui/scheduler/TaskListForm.h"
#include "ui/scheduler/TaskPropsDlg.h"
#include "ui/scheduler/TriggerPanel.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// Acts on the next modal window of type T as soon as it is shown.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
  // The timer has no parent and polls every 20 ms from the event loop, because the code that opens
  // the modal window blocks in that window's own loop. On the first match it is stopped before act
  // runs. That way act fires only once, even if act opens another modal window and the nested loop
  // keeps dispatching timer events.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // qobject_cast returns null for a modal window of another type, such as a message box, so
    // polling carries on until the wanted window is active.
    if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}

// Each test gets a crontab sandbox preloaded with a line of the user's own, a scheduler over it, a
// temporary folder and a message log. Setting the log's Answer chooses the reply to the next
// yes/no question.
class TaskWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // When the sandbox cannot be prepared, the test is skipped with the sandbox's reason rather
    // than failed.
    if (!sandbox_.Ready()) GTEST_SKIP() << sandbox_.Reason();
    // The user's line lets the tests check that scheduling and deleting tasks leave unrelated
    // crontab content exactly as it was.
    sandbox_.SetTable("# the user's own line\n15 4 * * * /usr/bin/true\n");
    scheduler_ = std::make_unique<TCrontabScheduler>(sandbox_.Command(), "/opt/rowspill/rowspill");
  }
  QListWidget* Kinds(TNewTaskWizard& w) { return w.findChild<QListWidget*>("lbTriggerKind"); }
  QLineEdit* Edit(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(name); }

  CrontabSandbox sandbox_;
  std::unique_ptr<TCrontabScheduler> scheduler_;
  TempDir dir_;
  MessageLog messages_;
};

TEST_F(TaskWindows, WizardPagesFollowTheTriggerKind) {
  TNewTaskWizard w(*scheduler_, "/data/orders.sh");
  auto* next = w.findChild<QPushButton*>("btnNext");
  auto* back = w.findChild<QPushButton*>("btnBack");
  EXPECT_EQ(Edit(w, "edtApplication")->text(), "/data/orders.sh");
  EXPECT_EQ(Edit(w, "edtCreator")->text().toStdString(), CurrentUserName());
  EXPECT_EQ(Edit(w, "edtComments")->text(), "Type your comments here...");
  EXPECT_FALSE(back->isEnabled());
  // Back is disabled on the first page; the first Next leads to the page where the task name and
  // trigger kind are chosen.
  w.Next();
  ASSERT_EQ(w.Page(), TNewTaskWizard::TaskName);

  // Name and kind both needed.
  EXPECT_FALSE(next->isEnabled());
  Edit(w, "edtTaskName")->setText("orders");
  EXPECT_FALSE(next->isEnabled());
  // Rows 5 to 10 are the kinds the scheduler reports as unsupported, so each is checked for a
  // disabled Next, the note label and the tooltip.
  ASSERT_EQ(Kinds(w)->count(), 11);
  EXPECT_EQ(Kinds(w)->item(4)->text(), "Wen my computer starts");
  // What cron cannot do stays listed, says why and cannot be chosen.
  for (int row = 5; row < 11; ++row) {
    Kinds(w)->setCurrentRow(row);
    EXPECT_FALSE(next->isEnabled()) << row;
    // The expected reason comes from the scheduler's own TriggerSupport answer for the kind behind
    // the row, so label and tooltip must repeat the scheduler's text.
    const QString reason = Q(scheduler_->TriggerSupport(TNewTaskWizard::KindOfEntry(row, false)).Reason);
    EXPECT_EQ(w.findChild<QLabel*>("lblKindNote")->text(), "Not available here: " + reason);
    EXPECT_EQ(Kinds(w)->item(row)->toolTip(), reason);
  }
  // A start trigger has no details: straight to the account and back.
  Kinds(w)->setCurrentRow(4);
  EXPECT_TRUE(next->isEnabled());
  // With the start kind, Next skips the trigger details page and lands on the account page, whose
  // account defaults to the current user.
  w.Next();
  EXPECT_EQ(w.Page(), TNewTaskWizard::AccountInfo);
  EXPECT_EQ(Edit(w, "edtAccount")->text().toStdString(), CurrentUserName());
  w.Back();
  EXPECT_EQ(w.Page(), TNewTaskWizard::TaskName);

  // Weekly needs a week day, monthly a month.
  Kinds(w)->setCurrentRow(2);
  w.Next();
  ASSERT_EQ(w.Page(), TNewTaskWizard::TriggerDetails);
  for (const char* day : {"cbSunday", "cbMonday", "cbTuesday", "cbWednesday", "cbThursday", "cbFriday", "cbSaturday"})
    w.findChild<QCheckBox*>(day)->setChecked(false);
  EXPECT_FALSE(next->isEnabled());
  w.findChild<QCheckBox*>("cbWednesday")->setChecked(true);
  EXPECT_TRUE(next->isEnabled());
  w.Back();
  Kinds(w)->setCurrentRow(3);
  w.Next();
  // The day-of-month choice is replaced by a week-of-month plus weekday choice. Weekday index 5
  // gives WeekDays 1<<5 = 32 below, and March, the third month box, gives Months 1<<2 = 4.
  w.findChild<QRadioButton*>("rbThe")->setChecked(true);
  w.findChild<QComboBox*>("cbWeekOfMonth")->setCurrentIndex(4);
  w.findChild<QComboBox*>("cbMonthWeekDay")->setCurrentIndex(5);
  for (const char* m : {"cbJanuary", "cbFebruary", "cbMarch", "cbApril", "cbMay", "cbJune", "cbJuly", "cbAugust",
                        "cbSeptember", "cbOctober", "cbNovember", "cbDecember"})
    w.findChild<QCheckBox*>(m)->setChecked(false);
  EXPECT_FALSE(next->isEnabled());
  w.findChild<QCheckBox*>("cbMarch")->setChecked(true);
  // Two steps: trigger details to account, then account to the finish page.
  w.Next();
  w.Next();
  ASSERT_EQ(w.Page(), TNewTaskWizard::Finish);
  EXPECT_EQ(next->text(), "&Finish");
  EXPECT_EQ(w.findChild<QLabel*>("lblFinishName")->text(), "orders");
  EXPECT_EQ(w.findChild<QLabel*>("lblFinishSchedule")->text(), Q(ScheduleText(w.Task().Trigger)));
  EXPECT_EQ(w.Task().Trigger.Kind, TTriggerKind::MonthlyDow);
  EXPECT_EQ(w.Task().Trigger.WeekDays, 32);
  EXPECT_EQ(w.Task().Trigger.Months, 4);
  // Next on the finish page saves the task; the task read back after Refresh must equal the
  // wizard's task, so it survives the crontab round trip.
  w.Next();
  EXPECT_TRUE(w.Saved());
  scheduler_->Refresh();
  ASSERT_EQ(scheduler_->Tasks().size(), 1u);
  EXPECT_EQ(scheduler_->Tasks()[0], w.Task());

  // The same name again: No keeps the wizard on the name page, Yes replaces.
  TNewTaskWizard again(*scheduler_, "/data/other.sh");
  again.Next();
  Edit(again, "edtTaskName")->setText("orders");
  Kinds(again)->setCurrentRow(4);
  // Answering No to the replace question keeps the wizard on the name page.
  messages_.Answer = false;
  again.Next();
  EXPECT_EQ(messages_.Last(), "A task with the name orders already exists.  Do you want to replace it?");
  EXPECT_EQ(again.Page(), TNewTaskWizard::TaskName);
  messages_.Answer = true;
  // After Yes, the start trigger takes the name page through account and finish to saving; a count
  // of one task proves the old one was replaced, not added to.
  again.Next();
  again.Next();
  again.Next();
  EXPECT_TRUE(again.Saved());
  scheduler_->Refresh();
  ASSERT_EQ(scheduler_->Tasks().size(), 1u);
  EXPECT_EQ(scheduler_->Tasks()[0].ApplicationName, "/data/other.sh");
  EXPECT_EQ(scheduler_->Tasks()[0].Trigger.Kind, TTriggerKind::AtSystemStart);
}

// The whole way from the batch dialog: schedule, list, run now, edit,
// disable, enable and delete, each through the real crontab.
TEST_F(TaskWindows, BatchFileIsScheduledListedRunEditedAndDeleted) {
  const std::string program = ROWSPILL_BIN_DIR "/rowspill";
  // Running the task executes the built program, so the test is skipped when it is absent.
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
  DemoServer server;
  // The single quotes and spaces in the folder, and the double quotes in the task name, make the
  // generated script and crontab line carry characters that need quoting.
  const fs::path folder = dir_.Path() / "my 'nightly' runs";
  fs::create_directories(folder);
  std::string text = ReadFileBytes(ROWSPILL_SOURCE_DIR "/examples/sessions/customers.uld");
  // Keeps only the text before the [SourceDB] section; if that section is absent, find returns
  // npos and the whole file is kept.
  text = text.substr(0, text.find("[SourceDB]"));
  // Output is redirected into the temporary folder so the run writes nowhere else.
  text = std::regex_replace(text, std::regex("DestFile=output/"), "DestFile=" + folder.string() + "/out/");
  const std::string session = (folder / "customers.uld").string();
  WriteFileBytes(session, text);
  TMsSqlDBLogonOption logon;
  logon.LoadFromCmdLine(server.LogonParams());
  TLogonBatchOptions options;
  options.SourceLogon = &logon;
  options.ProgramPath = program;
  options.SessionFileName = session;
  options.LogFileName = (folder / "customers.log").string();
  options.BatchFileName = (folder / "customers.sh").string();
  // The batch dialog makes its scheduler through this factory, so scheduling goes to the sandbox;
  // the factory is reset once the dialog is done.
  SetTaskSchedulerFactory([this] { return std::make_unique<TCrontabScheduler>(sandbox_.Command(), "/opt/x"); });

  // "Create && Schedule Task": the wizard starts with the new script, then
  // the task list shows the task.
  const std::string name = "customers \"every\" night";
  // The handler must be registered before the click, because the click blocks in the wizard's
  // modal loop. The task list handler is registered inside it because the list only appears after
  // the wizard finishes.
  WhenModal<TNewTaskWizard>([&](TNewTaskWizard* w) {
    EXPECT_EQ(w->findChild<QLineEdit*>("edtApplication")->text().toStdString(), options.BatchFileName);
    w->Next();
    w->findChild<QLineEdit*>("edtTaskName")->setText(Q(name));
    w->findChild<QListWidget*>("lbTriggerKind")->setCurrentRow(1);
    w->Next();
    w->Next();
    w->Next();
    w->findChild<QPushButton*>("btnNext")->click();
    WhenModal<TTaskListForm>([&](TTaskListForm* list) {
      EXPECT_EQ(list->List()->topLevelItemCount(), 1);
      list->Command("Close")->trigger();
    });
  });
  TLogonBatchFileCreateDlg dialog(options);
  // This click returns only after the wizard and then the task list have closed.
  dialog.findChild<QPushButton*>("btnSchedule")->click();
  EXPECT_TRUE(dialog.Made());
  SetTaskSchedulerFactory(nullptr);
  EXPECT_NE(sandbox_.Table().find("# the user's own line\n15 4 * * * /usr/bin/true\n"), std::string::npos);

  TTaskListForm form(*scheduler_);
  form.show();
  EXPECT_EQ(form.findChild<QLabel*>("pnlTitle")->text(), Q(" Scheduled tasks on " + scheduler_->TargetComputerName()));
  QTreeWidget* list = form.List();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  QTreeWidgetItem* row = list->topLevelItem(0);
  EXPECT_EQ(row->text(TTaskListForm::colName).toStdString(), name);
  EXPECT_TRUE(row->text(TTaskListForm::colSchedule).startsWith("At ")) << row->text(1).toStdString();
  EXPECT_EQ(row->text(TTaskListForm::colLastRun), "Never");
  EXPECT_EQ(row->text(TTaskListForm::colStatus), "Has not run");
  EXPECT_EQ(row->text(TTaskListForm::colCreator).toStdString(), CurrentUserName());
  // Run stays disabled until a row is selected.
  EXPECT_FALSE(form.Command("Run")->isEnabled());
  EXPECT_TRUE(form.Command("New Task")->isEnabled());

  // Run now: detached, then the row shows the run's result from its log.
  row->setSelected(true);
  EXPECT_TRUE(form.Command("Run")->isEnabled());
  EXPECT_TRUE(form.Command("Properties")->isEnabled());
  form.Command("Run")->trigger();
  // Run starts the task detached, so the row is polled for up to 60 s until its last result reads
  // Success. On timeout the run's log is printed.
  ASSERT_TRUE(WaitFor([&] { return list->topLevelItem(0)->text(TTaskListForm::colLastResult) == "Success"; }, 60000))
      << ReadFileBytes(options.LogFileName);
  row = list->topLevelItem(0);
  EXPECT_EQ(row->text(TTaskListForm::colStatus), "Ready");
  EXPECT_NE(row->text(TTaskListForm::colLastRun), "Never");
  EXPECT_EQ(ReadFileBytes((folder / "out/customers.csv").string()),
            ReadFileBytes(ROWSPILL_SOURCE_DIR "/tests/cmdline/expected/customers.csv"));

  // Properties: weekly (Monday is checked at first) and disabled.
  WhenModal<TTaskPropsDlg>([](TTaskPropsDlg* d) {
    d->findChild<QComboBox*>("cbKind")->setCurrentIndex(2);
    d->findChild<QCheckBox*>("cbSaturday")->setChecked(true);
    d->findChild<QCheckBox*>("cbDisabled")->setChecked(true);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  form.Command("Properties")->trigger();
  row = list->topLevelItem(0);
  EXPECT_EQ(row->text(TTaskListForm::colStatus), "Disabled");
  EXPECT_TRUE(row->text(TTaskListForm::colSchedule).contains("Saturday")) << row->text(1).toStdString();
  std::vector<std::string> lines = SplitList(sandbox_.Table(), "\n");
  ASSERT_GE(lines.size(), 3u);
  // lines[0] and lines[1] are the user's comment and entry, so lines[2] is the task. Disabling it
  // comments the line out with a leading '#'.
  EXPECT_TRUE(StartsText("#", lines[2]) && lines[2].find(" * * 1,6 ") != std::string::npos) << lines[2];
  row->setSelected(true);
  EXPECT_TRUE(form.Command("Enable")->isEnabled());
  EXPECT_FALSE(form.Command("Disable")->isEnabled());
  form.Command("Enable")->trigger();
  EXPECT_EQ(list->topLevelItem(0)->text(TTaskListForm::colStatus), "Ready");
  // Enabling the task removes the leading '#' from the same line.
  EXPECT_FALSE(StartsText("#", SplitList(sandbox_.Table(), "\n")[2]));

  // Delete asks first; No keeps the task.
  list->topLevelItem(0)->setSelected(true);
  messages_.Answer = false;
  form.Command("Delete")->trigger();
  // The delete confirmation is shown as a warning, and answering No leaves the row.
  EXPECT_EQ(messages_.Kinds.back(), "warning");
  EXPECT_EQ(messages_.Last(), "Are you sure you want to delete the selected task(s)?");
  EXPECT_EQ(list->topLevelItemCount(), 1);
  messages_.Answer = true;
  form.Command("Delete")->trigger();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // After deleting, the table holds exactly the user's original text again.
  EXPECT_EQ(sandbox_.Table(), "# the user's own line\n15 4 * * * /usr/bin/true\n");
}

}  // namespace
}  // namespace rowspill::test
