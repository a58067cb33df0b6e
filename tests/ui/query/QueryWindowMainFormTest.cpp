// Query windows as the main window opens them: "Sql Query", "View Table
// Data" on the object tree, and exporting a window's query.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "model/ConvertTypeOptions.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "ui/MainForm.h"
#include "ui/MdiPager.h"
#include "ui/SelectDestFileTypeDlg.h"
#include "ui/query/ResultGrid.h"
#include "ui/query/SqlForm.h"

namespace rowspill::test {
namespace {

// The fixture wraps the global factory and a main form that does not log on when first shown. The
// logon dialog is replaced by a function that logs on with the demo server's parameters, so
// DoLogon needs no user. The destructor clears the export launcher, closes every tab and logs off,
// so the shared factory is free for the next test.
class QueryWindowMainFormTest : public ::testing::Test {
 protected:
  // server_ is declared first and factory_ before form_, so both exist by the time form_ is built
  // from factory_ and the logon function uses server_.
  QueryWindowMainFormTest() : factory_(*UDBGlobalStore::SourceDBObjectFactory), form_(factory_, nullptr) {
    form_.LogonOnFirstShow = false;
    factory_.GetLogon().LogonDialog = [this](TDBLogon& logon) { logon.LogonByCmdLine(server_.LogonParams()); };
    form_.show();
  }
  ~QueryWindowMainFormTest() override {
    SetQueryExportLauncher(nullptr);
    form_.Pager().CloseAll();
    factory_.GetLogon().Logoff();
  }
  // Waits until the catalogue is loaded, so the object tree is filled before a test reads it.
  void LogOn() {
    form_.DoLogon();
    ASSERT_TRUE(WaitFor([&] { return !form_.CatalogueBusy(); }));
  }
  // qobject_cast gives nullptr when the tab at index does not hold a TSqlForm.
  TSqlForm* Child(int index) const { return qobject_cast<TSqlForm*>(form_.Pager().ChildAt(index)); }

  DemoServer server_;
  TDBObjectFactory& factory_;
  TMainForm form_;
  MessageLog messages_;
};

// "Sql Query" opens a tab titled " Query". "View Table Data" on Customers opens a second tab whose
// title brackets both schema and table, while the editor's text drops the schema's brackets. The
// query runs at once and reports its record count.
TEST_F(QueryWindowMainFormTest, SqlQueryAndViewTableDataOpenTabs) {
  LogOn();
  form_.Command("Sql Query")->trigger();
  ASSERT_EQ(form_.Pager().TabCount(), 1);
  EXPECT_EQ(form_.TabBar()->tabText(0), " Query");
  ASSERT_NE(Child(0), nullptr);

  // The first top-level item of the object tree holds the tables.
  QTreeWidgetItem* tables = form_.ObjectTree()->topLevelItem(0);
  QTreeWidgetItem* customers = nullptr;
  for (int i = 0; i < tables->childCount(); ++i)
    if (tables->child(i)->text(0) == "Customers") customers = tables->child(i);
  ASSERT_NE(customers, nullptr);
  form_.ObjectTree()->setCurrentItem(customers);
  form_.Command("View Table Data")->trigger();
  ASSERT_EQ(form_.Pager().TabCount(), 2);
  const QString schema = form_.SchemaSelector()->currentText();
  EXPECT_EQ(form_.TabBar()->tabText(1), " select * from [" + schema + "].[Customers]");
  TSqlForm* view = Child(1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Editor()->text(), "select * from " + schema + ".[Customers]");
  ASSERT_TRUE(WaitFor([&] { return view->ResultCount() == 1 && !view->Running(); }));
  EXPECT_GT(view->Grid(0)->ResultModel()->rowCount(), 0);
  EXPECT_TRUE(view->StatusText().contains("record(s)")) << view->StatusText().toStdString();
}

// The launcher is replaced, so the test sees what would be handed to the export wizard instead of
// the wizard opening.
TEST_F(QueryWindowMainFormTest, ExportHandsTheQueryTextToTheWizard) {
  LogOn();
  TSqlForm* query = form_.OpenSqlForm(" Query");
  ASSERT_NE(query, nullptr);
  query->Editor()->setText("select Name from Customers where CustomerID < 3");
  std::string seen;
  SetQueryExportLauncher([&](QWidget* owner, std::unique_ptr<TConvertTypeOptions> o, const std::string& sql) {
    EXPECT_EQ(owner, &form_);
    seen = o->ConvertType + "/" + o->SourceType + "/" + o->DestType + "/" + sql;
  });
  // The choice is queued on a zero timer, so it runs from the event loop once trigger has opened
  // the format dialog. It waits for the dialog to be visible before choosing JSON.
  QTimer::singleShot(0, [this] {
    ASSERT_TRUE(WaitFor([&] { return form_.FormatDialog().isVisible(); }, 5000));
    form_.FormatDialog().Choose("JSON");
    form_.FormatDialog().accept();
  });
  query->Command("Export Query To File")->trigger();
  // The launcher gets the convert type, the source type, the type the dialog chose, and the
  // editor's text unchanged.
  EXPECT_EQ(seen, "QueryToSelectFile/Query/" + form_.FormatDialog().DestType() +
                      "/select Name from Customers where CustomerID < 3");
}

}  // namespace
}  // namespace rowspill::test
