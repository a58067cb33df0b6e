// The main window over the application's real source side: logon and
// logoff, the object tree, the enabling rules, the tabbed workspace, new
// exports and opening sessions.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "base/Errors.h"
#include "model/ConvertTypeOptions.h"
#include "model/RecentFileList.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/TempDir.h"
#include "ui/MainForm.h"
#include "ui/MdiPager.h"
#include "ui/SelectDestFileTypeDlg.h"

namespace rowspill::test {
namespace {

// Commands that need a connection: disabled while logged off, enabled after LogOn.
const char* const kLoggedOnCommands[] = {"Export Table To File", "Export Query To File", "Export Tables To Files",
                                         "Export Similar Tables To File", "Sql Query", "Open Sql File",
                                         "Export Table To File Session", "Create Batch File", "Logoff", "Select Task"};
// Commands expected to be enabled once logged on as well; the tests check them only in the
// logged-on state.
const char* const kAlwaysCommands[] = {"Exit", "Database Information", "Scheduled Tasks", "Content", "Show Log",
                                       "About"};
// Window-menu commands, enabled only while the workspace holds at least one child tab.
const char* const kWindowCommands[] = {"Arrange", "Cascade", "Close", "Minimize All", "Tile Horizontally",
                                       "Tile Vertically"};

class MainFormTest : public ::testing::Test {
 protected:
  // The factory comes from the application's global store, so its logon is shared across tests;
  // the destructor logs off and clears the wizard launcher so neither carries over.
  // LogonOnFirstShow is cleared before show() so no logon starts on construction.
  MainFormTest() : factory_(*UDBGlobalStore::SourceDBObjectFactory), form_(factory_, nullptr) {
    form_.LogonOnFirstShow = false;
    // The logon dialog's place: the test's logon (or none, as if cancelled).
    factory_.GetLogon().LogonDialog = [this](TDBLogon& logon) {
      if (logOnWith_) logon.LogonByCmdLine(*logOnWith_);
    };
    form_.show();
  }
  ~MainFormTest() override {
    SetWizardLauncher(nullptr);
    factory_.GetLogon().Logoff();
  }
  void LogOn() {
    TStringList params = server_.LogonParams();
    // logOnWith_ points at a local, so it is reset right after DoLogon returns and must not
    // outlive this call.
    logOnWith_ = &params;
    form_.DoLogon();
    logOnWith_ = nullptr;
    // The object tree loads in the background; tests read it only after it is done.
    ASSERT_TRUE(WaitFor([&] { return !form_.CatalogueBusy(); }));
  }
  // Texts of the children of top-level node `node`: 0 is Tables and 1 is Views after logon.
  QStringList Children(int node) const {
    QStringList out;
    QTreeWidgetItem* n = form_.ObjectTree()->topLevelItem(node);
    for (int i = 0; i < n->childCount(); ++i) out << n->child(i)->text(0);
    return out;
  }
  // Answers the format dialog with `item` once it is up.
  void ChooseFormat(const QString& item, bool ok = true) {
    // The timer fires inside the modal loop that the later trigger opens, so the answer arrives
    // while trigger() is still blocked.
    QTimer::singleShot(0, [this, item, ok] {
      ASSERT_TRUE(WaitFor([&] { return form_.FormatDialog().isVisible(); }, 5000));
      form_.FormatDialog().Choose(item);
      ok ? form_.FormatDialog().accept() : form_.FormatDialog().reject();
    });
  }

  DemoServer server_;
  TDBObjectFactory& factory_;
  TMainForm form_;
  MessageLog messages_;
  TStringList* logOnWith_ = nullptr;
};

TEST_F(MainFormTest, LogonFillsTheTreeAndLogoffEmptiesIt) {
  for (const char* c : kLoggedOnCommands) EXPECT_FALSE(form_.Command(c)->isEnabled()) << c;
  EXPECT_TRUE(form_.Command("Logon")->isEnabled());

  LogOn();
  EXPECT_EQ(form_.windowTitle().toStdString(), "Rowspill -- demo@127.0.0.1:" + std::to_string(server_.Port()) + ":Demo");
  for (const char* c : kLoggedOnCommands) EXPECT_TRUE(form_.Command(c)->isEnabled()) << c;
  for (const char* c : kAlwaysCommands) EXPECT_TRUE(form_.Command(c)->isEnabled()) << c;
  EXPECT_FALSE(form_.Command("Logon")->isEnabled());
  EXPECT_EQ(form_.SchemaSelector()->currentText(), "dbo");
  EXPECT_EQ(form_.ObjectTree()->topLevelItem(0)->text(0), "Tables");
  EXPECT_EQ(form_.ObjectTree()->topLevelItem(1)->text(0), "Views");
  const QStringList tables = Children(0);
  for (const char* t : {"Customers", "Products", "Orders", "Sales2023", "Sales2024"})
    EXPECT_TRUE(tables.contains(t)) << t << " in " << tables.join(",").toStdString();
  EXPECT_EQ(Children(1), QStringList{"OrderDetails"});
  EXPECT_TRUE(form_.ObjectTree()->topLevelItem(0)->isExpanded());

  // An open child tab lets the test check that DoLogoff closes the workspace tabs; closing is
  // deferred, hence the WaitFor.
  form_.Pager().OpenChild([] { return new QWidget; }, " Query");
  form_.DoLogoff();
  EXPECT_EQ(form_.windowTitle(), "Rowspill -- Not Logged On");
  EXPECT_EQ(Children(0), QStringList{});
  EXPECT_TRUE(WaitFor([&] { return form_.Pager().TabCount() == 0; }));
  for (const char* c : kLoggedOnCommands) EXPECT_FALSE(form_.Command(c)->isEnabled()) << c;
  EXPECT_TRUE(form_.Command("Logon")->isEnabled());
}

TEST_F(MainFormTest, CancelledLogonLeavesEverythingLoggedOff) {
  // logOnWith_ is null, so the dialog hook connects nothing.
  form_.DoLogon();  // the dialog closes without a connection
  EXPECT_FALSE(form_.LoggedOn());
  EXPECT_EQ(form_.windowTitle(), "Rowspill -- Not Logged On");
  for (const char* c : kLoggedOnCommands) EXPECT_FALSE(form_.Command(c)->isEnabled()) << c;
  EXPECT_TRUE(messages_.Texts.empty());  // the logon dialog reports, not the window
}

TEST_F(MainFormTest, TabBarFollowsTheChildWindows) {
  EXPECT_FALSE(form_.TabBar()->isVisible());
  for (const char* c : kWindowCommands) EXPECT_FALSE(form_.Command(c)->isEnabled()) << c;
  QWidget* a = form_.Pager().OpenChild([] { return new QWidget; }, " Query");
  QWidget* b = form_.Pager().OpenChild([] { return new QWidget; }, " select 1");
  QWidget* c = form_.Pager().OpenChild([] { return new QWidget; }, " third");
  EXPECT_TRUE(form_.TabBar()->isVisible());
  for (const char* w : kWindowCommands) EXPECT_TRUE(form_.Command(w)->isEnabled()) << w;
  EXPECT_EQ(form_.Pager().TabCount(), 3);

  // RenameTab ignores whitespace-only names; a real name changes both the tab text and the child's
  // window title.
  form_.Pager().RenameTab(1, "   ");  // blanks change nothing
  EXPECT_EQ(form_.TabBar()->tabText(1), " select 1");
  form_.Pager().RenameTab(1, "Orders");
  EXPECT_EQ(form_.TabBar()->tabText(1), "Orders");
  EXPECT_EQ(b->windowTitle(), "Orders");

  form_.Pager().CloseTabOf(b);
  ASSERT_TRUE(WaitFor([&] { return form_.Pager().TabCount() == 2; }));
  // Closing tab 1 of 3 selects tab 0 and activates its subwindow.
  EXPECT_EQ(form_.TabBar()->currentIndex(), 0);  // the tab before the closed one
  EXPECT_EQ(form_.Workspace()->activeSubWindow()->widget(), a);
  form_.Pager().CloseTabOf(a);
  ASSERT_TRUE(WaitFor([&] { return form_.Pager().TabCount() == 1; }));
  EXPECT_EQ(form_.Pager().ChildAt(0), c);
  form_.Pager().CloseAll();
  ASSERT_TRUE(WaitFor([&] { return form_.Pager().TabCount() == 0; }));
  EXPECT_FALSE(form_.TabBar()->isVisible());
  for (const char* w : kWindowCommands) EXPECT_FALSE(form_.Command(w)->isEnabled()) << w;

  // A child that cannot be made is reported, and no tab appears.
  EXPECT_EQ(form_.Pager().OpenChild([]() -> QWidget* { throw EConvertError("no"); }, "x"), nullptr);
  // The exception from the child factory is caught inside OpenChild and turned into this fixed
  // System Error box.
  EXPECT_EQ(messages_.Titles.back(), "System Error");
  EXPECT_EQ(messages_.Last(), "Form create error, please send mail to support@rowspill.example!");
  EXPECT_EQ(form_.Pager().TabCount(), 0);
}

TEST_F(MainFormTest, NewExportAsksTheFormatAndRemembersIt) {
  LogOn();
  std::vector<std::string> launched;
  // Records convert, source and destination types plus the session file, which is empty for a new
  // export.
  SetWizardLauncher([&](QWidget*, std::unique_ptr<TConvertTypeOptions> o, const std::string& file) {
    launched.push_back(o->ConvertType + "/" + o->SourceType + "/" + o->DestType + "/" + file);
  });
  // ChooseFormat is queued before the trigger so its timer can answer the dialog that the command
  // opens.
  ChooseFormat("Excel");
  form_.Command("Export Tables To Files")->trigger();
  EXPECT_EQ(form_.FormatDialog().ChosenItem(), "Excel");
  // Offered again next time; cancelling starts nothing.
  QTimer::singleShot(0, [this] {
    ASSERT_TRUE(WaitFor([&] { return form_.FormatDialog().isVisible(); }, 5000));
    EXPECT_EQ(form_.FormatDialog().ChosenItem(), "Excel");
    form_.FormatDialog().accept();
  });
  form_.Command("Export Table To File")->trigger();
  ChooseFormat("JSON", false);
  form_.Command("Export Query To File")->trigger();
  // Only two launches, because the cancelled JSON choice started nothing. The multi-table command
  // gets the set types, so Excel becomes ExcelSet for Export Tables To Files.
  EXPECT_EQ(launched, (std::vector<std::string>{"TableSetToSelectFileSet/TableSet/ExcelSet/",
                                                "TableToSelectFile/Table/Excel/"}));
  // An unknown format item throws; the second call checks the message text.
  EXPECT_THROW(DestTypeOfFormatItem("PDF"), EConvertError);
  try {
    DestTypeOfFormatItem("PDF");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Wrong Export File Type: PDF");
  }
}

TEST_F(MainFormTest, CommandsOfLaterVersionsSaySoAndViewDataWantsASelection) {
  LogOn();
  // Selecting the Tables folder node, not a table, makes View Table Data refuse.
  form_.ObjectTree()->setCurrentItem(form_.ObjectTree()->topLevelItem(0));
  form_.Command("View Table Data")->trigger();
  EXPECT_EQ(messages_.Last(), "Please select a table or view.");
  // With no wizard launcher installed, the export command reports a message instead of starting a
  // wizard.
  ChooseFormat("CSV");
  form_.Command("Export Table To File")->trigger();  // no wizard yet
  EXPECT_NE(messages_.Last().find("The export wizard is coming"), std::string::npos) << messages_.Last();
}

TEST_F(MainFormTest, OpeningASessionFileUsesItsKindAndItsStoredFormat) {
  TempDir dir;
  // The name has a space and an ampersand, so this checks that the path reaches the launcher
  // unchanged.
  const std::string file = dir.File("R&D exports.ula");
  // A session file is INI-style text with an [Unload] section; DestType=Excel under AllTables
  // reaches the launcher as ExcelSet.
  WriteFileBytes(file, "[Unload]\r\nConvertType=TableSetToSelectFileSet\r\nDestType=Excel\r\n");
  std::string seen;
  SetWizardLauncher([&](QWidget*, std::unique_ptr<TConvertTypeOptions> o, const std::string& f) {
    seen = o->ConvertType + "/" + o->DestType + "/" + f;
  });
  form_.OpenSessionOfKind(TSessionKind::AllTables, file);
  EXPECT_EQ(seen, "TableSetToSelectFileSet/ExcelSet/" + file);

  // Without a wizard the file is still read and becomes the newest of its list.
  SetWizardLauncher(nullptr);
  const std::string text = dir.File("orders.ula");
  WriteFileBytes(text, "[Unload]\r\nConvertType=TableSetToSelectFileSet\r\nDestType=Txt\r\nDestFile=/x\r\n");
  form_.OpenSessionOfKind(TSessionKind::AllTables, text);
  EXPECT_NE(messages_.Last().find(text), std::string::npos) << messages_.Last();
  // Opening a readable session puts its path first in that kind's recent list, and the message
  // mentions the path.
  EXPECT_EQ(RecentSessionFiles(TSessionKind::AllTables).front(), text);
  // A file that cannot be read is reported and not listed.
  const std::string broken = dir.File("broken.uld");
  // An unknown DestType makes the file unreadable as a session, giving an error box that names the
  // file.
  WriteFileBytes(broken, "[Unload]\r\nDestType=NoSuchFormat\r\n");
  form_.OpenSessionOfKind(TSessionKind::Table, broken);
  EXPECT_EQ(messages_.Kinds.back(), "error");
  EXPECT_NE(messages_.Last().find("Can not open session file " + broken), std::string::npos) << messages_.Last();
}

}  // namespace
}  // namespace rowspill::test
