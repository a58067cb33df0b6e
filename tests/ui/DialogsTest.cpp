// The start dialog, the batch-file dialog and the "Save Session" dialog
// through their widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

#include "UiTestSupport.h"
#include "app/Application.h"
#include "batch/BatchOptions.h"
#include "model/RecentFileList.h"
#include "services/Paths.h"
#include "source/LogonOption.h"
#include "support/TempDir.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/FileNameEdit.h"
#include "ui/SessionSaveForm.h"
#include "ui/StartTaskDlg.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// The later Add is shown first. A single "&" in a Qt menu text marks a shortcut, so the path's "&"
// must appear doubled.
TEST(StartTaskDialog, RecentEntryOpensExactlyThePathItShows) {
  const std::string odd = "/data/R&D/Q&A session.uld";
  TRecentFileList(TRecentFileList::KeyPathOf("TableSessions")).Add("/data/older.uld");
  TRecentFileList(TRecentFileList::KeyPathOf("TableSessions")).Add(odd);
  TRecentFileList(TRecentFileList::KeyPathOf("QuerySessions")).Add("/data/q.ulq");

  TStartTaskDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Start a task - Rowspill");
  std::string opened;
  // kind starts as Query, so the final check proves that Chosen passed Table.
  TSessionKind kind = TSessionKind::Query;
  dialog.OpenRecent = [&](TSessionKind k, const std::string& f) {
    kind = k;
    opened = f;
  };
  QList<QAction*> entries = dialog.RecentButton(TSessionKind::Table)->menu()->actions();
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries[0]->text().toStdString(), "/data/R&&D/Q&&A session.uld");  // shown with its "&"
  EXPECT_EQ(entries[1]->text().toStdString(), "/data/older.uld");
  // Triggering only accepts the dialog; the OpenRecent call waits in Chosen.
  entries[0]->trigger();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);  // closed first, then the main window acts
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(dialog.Chosen);
  dialog.Chosen();
  EXPECT_EQ(opened, odd);
  EXPECT_EQ(kind, TSessionKind::Table);
  EXPECT_EQ(dialog.RecentButton(TSessionKind::Query)->menu()->actions()[0]->text(), "/data/q.ulq");
}

TEST(StartTaskDialog, NewExportLinksAndTheShowOnStartSetting) {
  // Set first so the checkbox starts unchecked, whatever an earlier run saved.
  SetShowLaunch(true);
  TStartTaskDlg dialog;
  std::string started;
  dialog.NewExport = [&](const std::string& t) { started = t; };
  // "lnkNew3" starts a TableSetToSelectFile export, through NewExport, once Chosen runs.
  auto* similar = dialog.findChild<QAbstractButton*>("lnkNew3");
  ASSERT_NE(similar, nullptr);
  similar->click();
  dialog.Chosen();
  EXPECT_EQ(started, "TableSetToSelectFile");

  auto* check = dialog.findChild<QCheckBox*>("chkNotShow");
  EXPECT_FALSE(check->isChecked());
  check->click();
  EXPECT_FALSE(GetShowLaunch());  // saved at once
  check->click();
  EXPECT_TRUE(GetShowLaunch());
}

class BatchDialogTest : public ::testing::Test {
 protected:
  // A complete SQL Server logon with a password, so the tests can check that the password is
  // masked and kept out of the session file. messages_ records each message the dialog shows.
  BatchDialogTest() {
    logon_.Server = "db.example";
    logon_.Database = "Sales";
    logon_.Authentication = "SQL Server Authentication";
    logon_.Username = "report";
    logon_.Password = "S3cret-and-long";
    options_.SourceLogon = &logon_;
    options_.ProgramPath = "/usr/bin/rowspill";
  }
  QLineEdit* Edit(TLogonBatchFileCreateDlg& d, const char* name) {
    return d.findChild<TFileNameEdit*>(name)->Edit();
  }
  TempDir dir_;
  TMsSqlDBLogonOption logon_;
  TLogonBatchOptions options_;
  MessageLog messages_;
};

TEST_F(BatchDialogTest, ShowsTheLogonMaskedAndWritesScriptAndLogon) {
  const std::string session = dir_.File("daily orders.uld");
  // A minimal session file with CR LF line ends. The dialog later adds a [SourceDB] section to it.
  WriteFileBytes(session, "[Unload]\r\nConvertType=TableToSelectFile\r\n");
  options_.SessionFileName = session;
  options_.LogFileName = dir_.File("daily orders.log");
  options_.BatchFileName = dir_.File("daily orders.sh");
  QWidget owner;
  TLogonBatchFileCreateDlg dialog(options_, &owner);
  EXPECT_EQ(dialog.findChild<QLabel*>("lblSourceDBType")->text(), "SQL Server (Source DB)");
  const QString shown = dialog.findChild<QLabel*>("lblSourceDBOptionString")->text();
  EXPECT_TRUE(shown.contains("mssql_password=\"******\"")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("S3cret"));
  dialog.show();

  // An empty batch name is refused with a message, and the dialog stays open.
  Edit(dialog, "edtBatchFile")->clear();
  dialog.findChild<QPushButton*>("btnOK")->click();
  EXPECT_EQ(messages_.Last(), "Please enter batch file name.");
  EXPECT_TRUE(dialog.isVisible());

  // A name without an extension gets ".sh" appended. The script single-quotes each path, so the
  // spaces survive.
  Edit(dialog, "edtBatchFile")->setText(QString::fromStdString(dir_.File("daily orders")));
  dialog.findChild<QPushButton*>("btnOK")->click();
  EXPECT_TRUE(dialog.Made());
  EXPECT_EQ(messages_.Last(), "File " + dir_.File("daily orders.sh") + " Created.");
  EXPECT_EQ(ReadFileBytes(dir_.File("daily orders.sh")),
            "#!/bin/sh\nexec '/usr/bin/rowspill'  session='" + session + "' logfile='" + dir_.File("daily orders.log") +
                "'\n");
  EXPECT_NE(ReadFileBytes(session).find("[SourceDB]"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(session).find("S3cret"), std::string::npos);
  // The script is shown, never run or handed to the desktop.
  auto* viewer = owner.findChild<QDialog*>("TextFileViewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->findChild<QPlainTextEdit*>("txtContent")->toPlainText().startsWith("#!/bin/sh"));
}

// With no server, the logon check fails before the file names are checked, and nothing is made.
TEST_F(BatchDialogTest, IncompleteLogonIsReportedBeforeTheFileNames) {
  logon_.Server.clear();
  TLogonBatchFileCreateDlg dialog(options_);
  dialog.findChild<QPushButton*>("btnOK")->click();
  EXPECT_EQ(messages_.Last(), "Please choose Server.");
  EXPECT_FALSE(dialog.Made());
}

TEST(SessionSaveDialog, BareNameGoesToTheDocumentsFolderAndEmptyIsRefused) {
  MessageLog messages;
  TSessionSaveDlg logic;
  logic.DefaultExt = "ulq";
  logic.Description = "Save Session (From : Query  To : File: x.csv)";
  TSessionSaveForm form(logic);
  EXPECT_EQ(form.findChild<QLabel*>("lblSessionDesc")->text(), QString::fromStdString(logic.Description));
  auto* edit = form.findChild<TFileNameEdit*>("edtSessionFile")->Edit();
  form.show();
  // An empty name is refused, and nothing is saved.
  edit->setText("");
  form.findChild<QPushButton*>("btnSave")->click();
  EXPECT_EQ(messages.Last(), "Please choose/enter Sessoin file.");
  EXPECT_FALSE(logic.Saved);

  // A bare name goes into Rowspill under the documents folder, with the space turned into "_" and
  // DefaultExt appended. The edit then shows the full path, and the file exists.
  edit->setText("weekly sales");
  form.findChild<QPushButton*>("btnBatch")->click();
  EXPECT_TRUE(logic.Saved);
  EXPECT_TRUE(logic.MakeBatchFile);
  EXPECT_EQ(logic.FileName, GetDocumentsFolder() + "Rowspill/weekly_sales.ulq");
  EXPECT_EQ(edit->text().toStdString(), logic.FileName);
  EXPECT_TRUE(fs::exists(logic.FileName));
}

}  // namespace
}  // namespace rowspill::test
