// Every format's pages end to end against the demo server: pick the
// source, set the format's own controls, run, save the session; the saved
// session then runs headless and must give the same output (byte for
// byte, or the same cells for workbooks, which carry a time stamp).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <filesystem>

#include "formats/FormatTestSupport.h"
#include "support/TempDir.h"
#include "support/WorkbookOracle.h"
#include "ui/FileNameEdit.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// One parameter of the run test; its name also becomes the test name.
struct FormatRun {
  const char* name;
  const char* convertType;
  const char* destType;
  QStringList tables;  // one for a table, several for one file per table
  // Called on the destination page after the file or folder is set.
  std::function<void(QWidget* page)> setFormat;
  std::vector<std::string> outputs;  // relative to the test folder
  // Given only the first output's full path; the other outputs are checked just for existence and
  // headless sameness.
  std::function<void(const std::string& firstOutput)> checkOutput;
};

void Pick(TConvertWizard& w, const QStringList& tables) {
  // Single-table pages offer a combo box; table-set pages offer a grid with a check box in column
  // 0 and the name in column 1.
  QWidget* page = w.Pages()[0];
  if (auto* list = page->findChild<QComboBox*>("cbbSourceTable")) {
    // findText gives -1 for an absent table, which clears the selection, so the next assert
    // catches a missing name.
    list->setCurrentIndex(list->findText(tables[0]));
    ASSERT_GE(list->currentIndex(), 0);
    // Choosing a table starts a background read that must end before Next.
    ASSERT_TRUE(WaitWhilePageBusy(list));
    return;
  }
  // Clears every row first so only the listed tables end up checked.
  ClickButton(page, "btnSelectNone");
  auto* grid = page->findChild<QTableWidget*>("grdTableList");
  ASSERT_NE(grid, nullptr);
  for (const QString& t : tables) {
    bool found = false;
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 1) && grid->item(r, 1)->text() == t) {
        grid->item(r, 0)->setCheckState(Qt::Checked);
        found = true;
      }
    ASSERT_TRUE(found) << t.toStdString();
  }
}

template <typename T>
T* On(QWidget* page, const char* name) {
  T* w = page->findChild<T*>(name);
  // EXPECT, not ASSERT: the failure names the widget but the pointer is still returned.
  EXPECT_NE(w, nullptr) << name;
  return w;
}

bool Contains(const std::string& file, const std::string& text) {
  // Reads the whole file into memory before searching.
  return ReadFileBytes(file).find(text) != std::string::npos;
}

std::vector<FormatRun> Runs() {
  return {
      {"TableToXlsx", "TableToSelectFile", "Excel", {"Customers"},
       [](QWidget* page) {
         // The sheet is renamed so the oracle can look it up as "Clients".
         On<QComboBox>(page, "cbbSheetName")->setEditText("Clients");
         // An xlsx file starts at the xlsx sheet limit, 1048576 rows.
         EXPECT_EQ(On<QSpinBox>(page, "edtRecordLimit")->value(), 1048576);
       },
       {"customers.xlsx"},
       [](const std::string& file) {
         // Without openpyxl the workbook check is skipped, not failed.
         if (!OracleMissing("openpyxl").empty()) return;
         TOracleBook book = ReadWithOpenpyxl(file);
         const TOracleSheet* sheet = FindSheet(book, "Clients");
         ASSERT_NE(sheet, nullptr);
         ASSERT_GE(sheet->Rows.size(), 2u);
         // Cells come back as type-prefixed strings: a text header, then the first ID as a number.
         EXPECT_EQ(sheet->Rows[0][0], "s:CustomerID");
         EXPECT_EQ(sheet->Rows[1][0], "n:1.0");
       }},
      {"TableToXml", "TableToSelectFile", "Xml", {"Orders"},
       [](QWidget* page) {
         // Root and record names are proposed from the table: "Orders" and "Order".
         EXPECT_EQ(On<QLineEdit>(page, "edtRootName")->text(), "Orders");
         EXPECT_EQ(On<QLineEdit>(page, "edtRecordName")->text(), "Order");
         On<QComboBox>(page, "cbbNodeType")->setCurrentText("Attribute");
       },
       {"orders.xml"},
       [](const std::string& file) {
         EXPECT_TRUE(Contains(file, "\r\n<Orders>\r\n  <Order OrderID=\"")) << ReadFileBytes(file).substr(0, 200);
       }},
      {"TableToJson", "TableToSelectFile", "Json", {"Products"},
       [](QWidget* page) {
         EXPECT_EQ(On<QLineEdit>(page, "edtArrayName")->text(), "Products");
         // The renamed array shows up in the first 14 bytes: brace, CRLF, tab, "items":, CRLF.
         On<QLineEdit>(page, "edtArrayName")->setText("items");
       },
       {"products.json"},
       [](const std::string& file) { EXPECT_EQ(ReadFileBytes(file).substr(0, 14), "{\r\n\t\"items\":\r\n"); }},
      {"TableToHtml", "TableToSelectFile", "Html", {"Customers"},
       [](QWidget* page) { EXPECT_FALSE(On<QWidget>(page, "grpFormat")->isVisibleTo(page)); },
       {"customers.html"},
       [](const std::string& file) { EXPECT_TRUE(Contains(file, "<td>CustomerID</td>")); }},
      {"TableToSqlUpdate", "TableToSelectFile", "Sql", {"Orders"},
       [](QWidget* page) {
         // The table name is proposed from the source table.
         EXPECT_EQ(On<QLineEdit>(page, "edtTableName")->text(), "Orders");
         On<QComboBox>(page, "cbbDBType")->setCurrentText("SQL Server");
         On<QLineEdit>(page, "edtSchema")->setText("dbo");
         On<QComboBox>(page, "cbbMode")->setCurrentText("Update");
         // Update mode needs a key column; the check expects bracket-quoted SQL Server names under
         // schema dbo.
         On<QComboBox>(page, "cbbUpdateKey")->setCurrentText("OrderID");
       },
       {"orders.sql"},
       [](const std::string& file) { EXPECT_TRUE(Contains(file, "update [dbo].[Orders] set [CustomerID]=")); }},
      {"AllTablesToXlsx", "TableSetToSelectFileSet", "ExcelSet", {"Customers", "Products"},
       [](QWidget* page) { On<QComboBox>(page, "cbbFileType")->setCurrentIndex(1); },
       {"Customers.xlsx", "Products.xlsx"},
       [](const std::string& file) {
         // Each set's first output is Customers.xlsx; only the sheet's presence is checked.
         if (!OracleMissing("openpyxl").empty()) return;
         EXPECT_NE(FindSheet(ReadWithOpenpyxl(file), "Customers"), nullptr);
       }},
      {"AllTablesToXml", "TableSetToSelectFileSet", "XmlSet", {"Customers", "Products"}, [](QWidget*) {},
       {"Customers.xml", "Products.xml"},
       [](const std::string& file) { EXPECT_TRUE(Contains(file, "\r\n<Customers>\r\n  <Customer>\r\n")); }},
      {"AllTablesToJson", "TableSetToSelectFileSet", "JsonSet", {"Customers", "Products"},
       [](QWidget* page) { On<QComboBox>(page, "cbbJsonFormat")->setCurrentText("MongoDB Export Format"); },
       {"Customers.json", "Products.json"},
       [](const std::string& file) { EXPECT_EQ(ReadFileBytes(file).substr(0, 15), "{\"CustomerID\":1"); }},
      {"AllTablesToHtml", "TableSetToSelectFileSet", "HtmlSet", {"Customers", "Products"}, [](QWidget*) {},
       {"Customers.html", "Products.html"},
       [](const std::string& file) { EXPECT_TRUE(Contains(file, "<td>CustomerID</td>")); }},
      {"AllTablesToSql", "TableSetToSelectFileSet", "SqlSet", {"Customers", "Products"},
       [](QWidget* page) { On<QComboBox>(page, "cbbDBType")->setCurrentText("PostgreSQL"); },
       {"Customers.sql", "Products.sql"},
       [](const std::string& file) { EXPECT_TRUE(Contains(file, "insert into \"Customers\" (")) << ReadFileBytes(file).substr(0, 200); }},
  };
}

// Workbooks are told apart by extension alone.
bool IsWorkbook(const std::string& file) { return fs::path(file).extension() == ".xlsx"; }

// The headless run moved or copied the wizard's output to ".bak".
void ExpectSameOutput(const std::string& file, const std::string& log) {
  // The ".bak" holds the wizard's output, the file itself the headless output; the log is printed
  // on failure.
  ASSERT_TRUE(fs::exists(file + ".bak")) << file << "\n" << log;
  if (!IsWorkbook(file)) {
    const std::string wizard = ReadFileBytes(file + ".bak");
    // A non-empty wizard output keeps two empty files from passing as equal.
    EXPECT_FALSE(wizard.empty()) << file;
    EXPECT_EQ(ReadFileBytes(file), wizard) << file << "\n" << log;
    return;
  }
  if (!OracleMissing("openpyxl").empty()) return;
  // The reader goes by the extension.
  const std::string wizardCopy = file + ".wizard.xlsx";
  // The ".bak" name would not end in ".xlsx", so a copy with that extension is read instead.
  fs::copy_file(file + ".bak", wizardCopy);
  TOracleBook before = ReadWithOpenpyxl(wizardCopy);
  TOracleBook after = ReadWithOpenpyxl(file);
  // Equal sheet counts, then every wizard sheet must be found by name with equal rows, so no sheet
  // may go missing or be extra.
  ASSERT_EQ(before.size(), after.size()) << file;
  for (const TOracleSheet& sheet : before) {
    const TOracleSheet* same = FindSheet(after, sheet.Name);
    ASSERT_NE(same, nullptr) << sheet.Name;
    EXPECT_FALSE(sheet.Rows.empty());
    EXPECT_EQ(same->Rows, sheet.Rows) << file << " " << sheet.Name;
  }
}

// The wizard fixture plus a FormatRun parameter for each case.
class FormatWizardRuns : public WizardFixture, public ::testing::WithParamInterface<FormatRun> {};

TEST_P(FormatWizardRuns, RunFromTheWizardAndAgainHeadlessWithTheSameOutput) {
  const FormatRun& r = GetParam();
  // A demo server per case; its port feeds both the wizard logon and the headless run.
  DemoServer server;
  LogOn(server.Port());
  auto wizard = Make(r.convertType, r.destType);
  // Where the save-session dialog will be answered to save, named after the case.
  answers_.SaveAs = dir_.File(r.name);
  // More than one table means a folder page and one more page before the summary.
  const bool set = r.tables.size() > 1;
  bool ran = false;
  Drive(*wizard, [&] {
    Pick(*wizard, r.tables);
    ClickButton(wizard->Pages()[0], "btnNext");
    QWidget* dest = wizard->DestPage();
    ASSERT_TRUE(dest->isVisible()) << messages_.Last();
    // Set runs write into the test folder; single runs write the first listed output there.
    if (set)
      On<TFileNameEdit>(dest, "edtDataFolder")->SetText(QString::fromStdString(dir_.Path().string()));
    else
      On<TFileNameEdit>(dest, "edtDataFile")->SetText(QString::fromStdString(dir_.File(r.outputs[0])));
    r.setFormat(dest);
    ClickButton(dest, "btnNext");
    // The extra page of a set run, at index 2, is passed with Next.
    if (set) ClickButton(wizard->Pages()[2], "btnNext");
    ASSERT_TRUE(wizard->SummaryPage()->isVisible()) << messages_.Last();
    ran = RunToEnd(*wizard);
    // The ASSERT only leaves the lambda, so `ran` is checked again after Drive returns.
    ASSERT_TRUE(ran);
    // The save goes through SaveAnswers to the path set in answers_.SaveAs.
    ClickButton(wizard->RunPage(), "btnSaveSession");
    ClickButton(wizard->RunPage(), "btnClose");
  });
  ASSERT_TRUE(ran);
  for (const std::string& out : r.outputs) ASSERT_TRUE(fs::exists(dir_.File(out))) << out;
  r.checkOutput(dir_.File(r.outputs[0]));
  // The path the wizard saved to, which the headless run then reads.
  const std::string session = wizard->Session().FileName;
  ASSERT_TRUE(fs::exists(session)) << session;

  // A non-zero exit status fails the case before any output is compared.
  ASSERT_EQ(RunHeadless(session, server.Port()), 0);
  const std::string log = ReadFileBytes(dir_.File("headless.log"));
  for (const std::string& out : r.outputs) ExpectSameOutput(dir_.File(out), log);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatWizardRuns, ::testing::ValuesIn(Runs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rowspill::test
