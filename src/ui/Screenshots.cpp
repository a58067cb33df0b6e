/*
 * Drives the desktop program through its windows and saves a PNG of each into the folder named by
 * ROWSPILL_SCREENSHOTS; ScreenshotMode only tests that this variable is set. TakeScreenshots runs
 * everything in a fixed order. It first connects and saves a logon so later dialogs list it, then
 * opens the sample sessions to fill the recent lists. It then captures the main, query, start,
 * format and batch windows, the scheduler windows and the three wizard runs. Every capture goes
 * through Save, which raises the window and lets events settle before grabbing it. Most steps
 * catch their own exceptions and log or print them, so the run moves on to the next shot.
 */
#include "ui/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "base/StrUtils.h"
#include "base/StringList.h"
#include "batch/BatchFileCreator.h"
#include "batch/CrontabScheduler.h"
#include "model/ConvertGlobalStore.h"
#include "model/ConvertSession.h"
#include "model/SessionObjectFactory.h"
#include "services/Log.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/LogonForm.h"
#include "ui/MainForm.h"
#include "ui/MdiPager.h"
#include "ui/SelectDestFileTypeDlg.h"
#include "ui/wizard/ItemDataDlg.h"
#include "ui/StartTaskDlg.h"
#include "ui/UiTools.h"
#include "ui/query/SqlForm.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/scheduler/NewTaskWizard.h"
#include "ui/scheduler/TaskListForm.h"
#include "ui/scheduler/TaskPropsDlg.h"

namespace rowspill {

namespace {

// An empty or unset variable means screenshot mode is off.
QString Folder() { return qEnvironmentVariable("ROWSPILL_SCREENSHOTS"); }

// Lets the window system map and paint what was just shown.
void Settle(int ms = 400) {
  // Processes events in 10 ms sleeps until ms has passed, so timers, painting and queued signals
  // run without entering an event loop.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}

// Samples and sessions load in the background: wait until no page waits.
void SettleWizard(const TConvertWizard& wizard) {
  // Gives up after 30 s, so a page whose load never ends cannot stop the run; the capture then
  // shows the page as it stands.
  QElapsedTimer t;
  t.start();
  while (wizard.Busy() && t.elapsed() < 30000) Settle(50);
}

void Save(QWidget* w, const QString& name) {
  // Raising and activating first puts the window on top; grab() renders the widget itself, and a
  // failed write is only logged.
  w->raise();
  w->activateWindow();
  Settle();
  const QString file = QDir(Folder()).filePath(name);
  if (!w->grab().save(file)) GlobalLog().Error("Cannot save " + S(file));
}

// The task windows over a crontab the script sandboxed for us; without one
// they are left out rather than touch the user's own table.
void TakeSchedulerScreenshots(TMainForm& form, TLogonBatchOptions& options) {
  const QString crontab = qEnvironmentVariable("ROWSPILL_SCREENSHOT_CRONTAB");
  if (crontab.isEmpty()) return;
  TCrontabScheduler scheduler({S(crontab)});
  try {
    // The batch file is written first because every task below names it as the program to run.
    options.WriteBatchFile();
    const QDate today = QDate::currentDate();
    // Each task starts today at hour:30 and runs the batch file; the trigger fields are set the
    // same way for every kind, and callers change them where needed.
    auto task = [&](const std::string& name, TTriggerKind kind, int hour) {
      TScheduledTask t;
      t.Name = name;
      t.ApplicationName = options.BatchFileName;
      t.Creator = CurrentUserName();
      t.Trigger.Kind = kind;
      t.Trigger.BeginYear = today.year();
      t.Trigger.BeginMonth = today.month();
      t.Trigger.BeginDay = today.day();
      t.Trigger.StartHour = hour;
      t.Trigger.StartMinute = 30;
      t.Trigger.WeekDays = 2 | 32;
      t.Trigger.Months = 0xFFF;
      t.Trigger.WeekOfMonth = 5;
      return t;
    };
    TScheduledTask nightly = task("Customers nightly", TTriggerKind::Daily, 2);
    scheduler.SaveTask(nightly);
    scheduler.SaveTask(task("Customers twice a week", TTriggerKind::Weekly, 6));
    TScheduledTask monthEnd = task("Month-end customers", TTriggerKind::MonthlyDow, 22);
    monthEnd.Trigger.WeekDays = 32;
    monthEnd.Enabled = false;
    scheduler.SaveTask(monthEnd);
    // Runs the nightly task once, then waits up to 30 s until it has stopped and has a last
    // result; after a timeout the windows are captured anyway.
    scheduler.RunTask(nightly);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && (scheduler.RunState(nightly).Running || scheduler.RunState(nightly).LastResult.empty()))
      Settle(100);
  } catch (const std::exception& e) {
    GlobalLog().Error(std::string("Screenshot tasks: ") + e.what());
    return;
  }
  {
    TTaskListForm list(scheduler, &form);
    list.show();
    // Relies on the list holding at least one row, which the tasks saved above provide.
    list.List()->topLevelItem(0)->setSelected(true);
    Save(&list, "tasks.png");
  }
  {
    TNewTaskWizard wizard(scheduler, Q(options.BatchFileName), &form);
    wizard.show();
    // Moves past the first page before the name and trigger-kind fields are filled.
    wizard.Next();
    wizard.findChild<QLineEdit*>("edtTaskName")->setText("Customers at logon");
    wizard.findChild<QListWidget*>("lbTriggerKind")->setCurrentRow(5);
    Save(&wizard, "task-wizard.png");
  }
  {
    // Reloads the tasks so that Tasks()[0] reflects what was saved and run above.
    scheduler.Refresh();
    TTaskPropsDlg props(scheduler, scheduler.Tasks()[0], &form);
    props.show();
    props.findChild<QTabWidget*>()->setCurrentIndex(1);
    Save(&props, "task-properties.png");
  }
}

}  // namespace

// Declared ahead because TakeScreenshots calls them before their definitions below.
void WizardScreenshots();
void FormatPageScreenshots();
void ItemMapScreenshots();

bool ScreenshotMode() { return !Folder().isEmpty(); }

void TakeScreenshots(TMainForm& form, TBatchFileCreator& batchFileCreator) {
  // Creates the folder with any missing parents; if that fails, the problem shows up later as
  // Save's "Cannot save" log lines.
  QDir().mkpath(Folder());
  TDBLogon& logon = form.Factory().GetLogon();
  TStringList params;
  // The logon comes as ';'-separated key=value pairs, each trimmed and with empty pieces skipped:
  // "server=a; database=b;" gives "server=a" and "database=b".
  for (const QString& pair : qEnvironmentVariable("ROWSPILL_SCREENSHOT_LOGON").split(';', Qt::SkipEmptyParts))
    params.Add(S(pair.trimmed()));
  try {
    // A logon that connected once, so the dialog shows it as a recent one.
    logon.LogonOption().LoadFromCmdLine(params);
    // The password is saved along with the connection under its connection name, and that name
    // also becomes the last logon.
    logon.LogonOption().SavePassword = true;
    logon.ConnectByOption();
    const std::string name = logon.LogonOption().GetConnectionName(logon.Connection());
    logon.LogonOption().SaveToRegistry(name);
    logon.LogonOption().SetLastLogon(name);
    // Logged off again; the main window connects later through DoLogon.
    logon.Logoff();
  } catch (const std::exception& e) {
    GlobalLog().Error(std::string("Screenshot logon: ") + e.what());
  }
  {
    TMsSqlLogonForm dialog(logon, &form);
    dialog.Open();
    dialog.SetFormUseMode(TFormUseMode::fumSingleLogon);
    dialog.show();
    Save(&dialog, "logon.png");
  }

  // Opening the sample sessions fills the recent lists of the start dialog.
  std::string firstTableSession;
  const QDir sessions(qEnvironmentVariable("ROWSPILL_SCREENSHOT_SESSIONS"));
  // Files are taken in name order, so the first .uld by name becomes the session the batch dialog
  // uses; if there is none, the name stays empty.
  for (const QString& f : sessions.entryList({"*.uld", "*.ulq", "*.uls", "*.ula"}, QDir::Files, QDir::Name)) {
    const std::string path = S(sessions.absoluteFilePath(f));
    if (firstTableSession.empty() && f.endsWith(".uld")) firstTableSession = path;
    try {
      // Without a session object factory the files are listed but not opened.
      if (TSessionObjectFactory* factory = UConvertGlobalStore::SessionObjectFactory) factory->NewSession(path);
    } catch (const std::exception& e) {
      GlobalLog().Error("Screenshot session " + path + ": " + e.what());
    }
  }

  form.show();
  // Replaces the interactive logon dialog with a direct connect using the saved options, so
  // DoLogon never waits for input.
  logon.LogonDialog = [](TDBLogon& l) { l.ConnectByOption(); };
  try {
    form.DoLogon();
  } catch (const std::exception& e) {
    GlobalLog().Error(std::string("Screenshot logon: ") + e.what());
  }
  while (form.CatalogueBusy()) Settle(50);
  QTreeWidget* tree = form.ObjectTree();
  // Selects the first child of the first top-level node, if there is one, before the main window
  // is captured.
  if (tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0)
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  Save(&form, "main.png");
  // OpenSqlForm may return null, and then both query shots are skipped.
  if (TSqlForm* query = form.OpenSqlForm(" Query")) {
    // A script with a result and a message, then a failing statement.
    query->SetSqlAndRun(
        "select CustomerID, Name, City, Country, CreditLimit, Joined\r\n"
        "from Customers\r\nwhere IsActive = 1\r\norder by Name\r\n"
        "print 'Active customers listed'");
    while (query->Running()) Settle(50);
    Save(&form, "query.png");
    query->SetSqlAndRun("update Orders set Express = Express where Quantity > 1\r\nselect * from Shipments");
    while (query->Running()) Settle(50);
    Save(&form, "query-messages.png");
    // Closes all pager windows before the dialogs that follow.
    form.Pager().CloseAll();
  }
  {
    TStartTaskDlg dialog(&form);
    dialog.show();
    Save(&dialog, "start.png");
  }
  {
    // The format dialog belongs to the main window, so it is hidden again rather than destroyed.
    form.FormatDialog().show();
    Save(&form.FormatDialog(), "select-format.png");
    form.FormatDialog().hide();
  }
  {
    // Log and batch file names are proposed from the first table session; with no such session,
    // the name passed on is empty.
    auto options = batchFileCreator.NewBatchOptions();
    options->SessionFileName = firstTableSession;
    options->LogFileName = TBatchFileCreator::ProposedLogFile(firstTableSession);
    options->BatchFileName = TBatchFileCreator::ProposedBatchFile(firstTableSession);
    TLogonBatchFileCreateDlg dialog(*options, &form);
    dialog.show();
    Save(&dialog, "batch.png");
    // The same options feed the scheduler shots, whose tasks run this batch file.
    TakeSchedulerScreenshots(form, *options);
  }
  FormatPageScreenshots();
  WizardScreenshots();
  ItemMapScreenshots();
  // Closes the connection that DoLogon opened, after all wizard captures.
  logon.Logoff();
}

void WizardScreenshots() {
  // Every page of the table-to-file wizard, then its run page after a
  // finished export of the demo's customers. A message box would wait for
  // a click nobody gives: messages go to standard error instead.
  SetMessageHandler([](const QString& kind, const QString&, const QString& text) {
    // Every message is printed with its kind and answered true, so confirmations go ahead as if
    // accepted.
    std::fprintf(stderr, "screenshots: %s: %s\n", kind.toUtf8().constData(), text.toUtf8().constData());
    return true;
  });
  try {
    auto options = TConvertTypeOptions::FromConvertType("TableToSelectFile");
    options->DestType = "Csv";
    std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
    TWizardDlg* source = wizard->Pages()[0];
    source->show();
    auto* table = source->findChild<QComboBox*>("cbbSourceTable");
    // findText returns -1 when Customers is missing, which leaves the combo with no selection.
    table->setCurrentIndex(table->findText("Customers"));
    SettleWizard(*wizard);
    Save(source, "wizard-source.png");
    // Each Next click is followed by a settle, so the next page's background load finishes before
    // the capture.
    source->NextButton()->click();
    SettleWizard(*wizard);
    Save(wizard->DestPage(), "wizard-target.png");
    wizard->DestPage()->NextButton()->click();
    Save(wizard->SummaryPage(), "wizard-summary.png");
    // The summary page's Next starts the export, which is awaited for up to 60 s before the run
    // page is saved.
    wizard->SummaryPage()->NextButton()->click();
    QElapsedTimer t;
    t.start();
    while (wizard->Running() && t.elapsed() < 60000) Settle(50);
    Save(wizard->RunPage(), "wizard-run.png");
    wizard->ClosePages(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshots: wizard: %s\n", e.what());
  }
  // With the handler empty again, messages go back to modal boxes.
  SetMessageHandler(nullptr);
}

void FormatPageScreenshots() {
  // The destination page of every other format, for one table and for one
  // file per table (target-<format>.png, target-<format>set.png).
  for (const char* type : {"Excel", "Xml", "Json", "Html", "Sql"}) {
    for (bool set : {false, true}) {
      // For example, "Excel" with set gives "ExcelSet", which is saved as target-excelset.png.
      const std::string destType = std::string(type) + (set ? "Set" : "");
      try {
        // Set formats use the all-tables convert type, and single formats use the one-table type.
        auto options = TConvertTypeOptions::FromConvertType(set ? "TableSetToSelectFileSet" : "TableToSelectFile");
        options->DestType = destType;
        std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
        TWizardDlg* source = wizard->Pages()[0];
        source->show();
        Settle();
        // The table combo may be absent from the first page, so it is used only if found.
        if (auto* table = source->findChild<QComboBox*>("cbbSourceTable")) table->setCurrentIndex(table->findText("Orders"));
        SettleWizard(*wizard);
        source->NextButton()->click();
        SettleWizard(*wizard);
        Save(wizard->DestPage(), Q("target-" + LowerCase(destType) + ".png"));
        wizard->ClosePages(nullptr);
      } catch (const std::exception& e) {
        // A failure of one format is logged, and the loop moves on to the next.
        GlobalLog().Error("Screenshot " + destType + ": " + e.what());
      }
    }
  }
}

void ItemMapScreenshots() {
  // The all-tables wizard's item map and the "View Data" window of the
  // demo's orders (the window runs its own loop, so it is taken from a
  // timer while it shows).
  try {
    auto options = TConvertTypeOptions::FromConvertType("TableSetToSelectFileSet");
    options->DestType = "CsvSet";
    std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
    TWizardDlg* source = wizard->Pages()[0];
    source->show();
    Settle();
    auto* tables = source->findChild<QTableWidget*>("grdTableList");
    // Checks exactly the Customers, Orders and Products rows by the name in column 1 and unchecks
    // every other row; a missing grid skips the loop.
    for (int r = 0; tables && r < tables->rowCount(); ++r) {
      const QString name = tables->item(r, 1)->text();
      const bool wanted = name == "Customers" || name == "Orders" || name == "Products";
      tables->item(r, 0)->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
    }
    source->NextButton()->click();
    SettleWizard(*wizard);
    wizard->DestPage()->NextButton()->click();
    SettleWizard(*wizard);
    // The third page is taken as the item map.
    TWizardDlg* map = wizard->Pages()[2];
    Save(map, "wizard-itemmap.png");
    auto* items = map->findChild<QTableWidget*>("grdTables");
    QPushButton* orders = nullptr;
    for (int r = 0; items && r < items->rowCount(); ++r)
      if (items->item(r, 1)->text() == "Orders") orders = qobject_cast<QPushButton*>(items->cellWidget(r, 1));
    if (orders) {
      // The zero-delay timer fires inside the modal loop that the click starts. It finds the
      // visible TItemDataDlg, waits up to 30 s for its count label to fill, saves it and closes it
      // with accept().
      QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* window = qobject_cast<TItemDataDlg*>(w);
          if (!window || !window->isVisible()) continue;
          QElapsedTimer t;
          t.start();
          while (window->CountText()->text().isEmpty() && t.elapsed() < 30000) Settle(50);
          Save(window, "view-data.png");
          window->accept();
        }
      });
      // The click returns only when the data window closes, which the timer above does.
      orders->click();
    }
    wizard->ClosePages(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshots: item map: %s\n", e.what());
  }
}

}  // namespace rowspill
