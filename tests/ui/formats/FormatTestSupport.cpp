#include "formats/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/ProgramRun.h"
#include "ui/FileNameEdit.h"
#include "ui/wizard/MapControllers.h"

namespace rowspill::test {

FormatPage::FormatPage(const std::string& destType, bool setPage, TDataConvertModel& model) {
  const TFormatView* view = FindFormatView(destType);
  if (!view) throw std::runtime_error("no view for " + destType);
  Form = std::make_unique<QWidget>();
  Form->setObjectName(QString::fromStdString(setPage ? view->SetPageClass : view->PageClass));
  auto* layout = new QVBoxLayout(Form.get());
  auto* edit = setPage ? new TFileNameEdit("edtDataFolder", "", "", false, Form.get())
                       : new TFileNameEdit("edtDataFile", "", "", true, Form.get());
  edit->setObjectName(setPage ? "edtDataFolder" : "edtDataFile");
  layout->addWidget(edit);
  Area = new QGroupBox("Format", Form.get());
  Area->setObjectName("grpFormat");
  layout->addWidget(Area);
  Fields = new QTableWidget(0, 6, Form.get());
  Fields->setObjectName("grdFields");
  layout->addWidget(Fields);
  view->BuildControls(Area, ItemDestType(destType), setPage);
  Package = view->NewPackage();
  Package->Bind(Form.get());
  Controller = view->NewController(ItemDestType(destType), setPage);
  Controller->SetModel(&model);
  Controller->AttachUI(Package.get());
  Form->show();
  QApplication::setActiveWindow(Form.get());
}

FormatPage::~FormatPage() {
  Controller.reset();
  Package.reset();
}

void FormatPage::AddColumn(const std::string& name, bool included) {
  const int r = Fields->rowCount();
  Fields->setRowCount(r + 1);
  auto* include = new QTableWidgetItem;
  include->setCheckState(included ? Qt::Checked : Qt::Unchecked);
  Fields->setItem(r, TFileColumnMapView::colInclude, include);
  Fields->setItem(r, TFileColumnMapView::colSource, new QTableWidgetItem(QString::fromStdString(name)));
  Fields->setItem(r, TFileColumnMapView::colDest, new QTableWidgetItem(QString::fromStdString(name)));
}

void SaveAnswers::ExecuteSaveDialog(TSessionSaveDlg& dialog) {
  if (SaveAs.empty()) return;
  dialog.FileName = SaveAs;
  dialog.Saved = dialog.ValidateFileName();
}

FormatWizardTest::FormatWizardTest() : factory_(*UDBGlobalStore::SourceDBObjectFactory) {
  SetSessionUserInterface(&answers_);
  TSessionManager::SetInstance(&manager_);
}

FormatWizardTest::~FormatWizardTest() {
  TSessionManager::SetInstance(nullptr);
  SetSessionUserInterface(nullptr);
  factory_.GetLogon().Logoff();
}

void FormatWizardTest::LogOn(uint16_t port) {
  TStringList params{"server=127.0.0.1", "port=" + std::to_string(port), "database=Demo",
                     "username=demo",    "password=demo",                "auth=server"};
  ASSERT_TRUE(factory_.GetLogon().LogonByCmdLine(params));
}

std::unique_ptr<TConvertWizard> FormatWizardTest::Make(const std::string& convertType, const std::string& destType) {
  auto options = TConvertTypeOptions::FromConvertType(convertType);
  options->DestType = destType;
  return NewWizard(std::move(options));
}

void FormatWizardTest::Drive(TConvertWizard& wizard, const std::function<void()>& steps) {
  QTimer::singleShot(0, [&] {
    steps();
    if (wizard.Running()) {
      wizard.StopRun();
      WaitFor([&] { return !wizard.Running(); });
    }
    if (!wizard.Closed()) wizard.ClosePages(nullptr);
  });
  wizard.RunNew();
}

bool FormatWizardTest::RunToEnd(TConvertWizard& w) {
  ClickButton(w.SummaryPage(), "btnNext");
  return WaitFor([&] { return w.RunPage()->isVisible() && !w.Running() && w.RunPage()->CloseButton()->isEnabled(); },
                 60000);
}

int FormatWizardTest::RunHeadless(const std::string& session, uint16_t port) {
  pid_t pid = StartProgram(ROWSPILL_PROGRAM, dir_.Path(),
                           {"session=" + session, "logfile=" + dir_.File("headless.log"), "mssql_server=127.0.0.1",
                            "mssql_port=" + std::to_string(port), "mssql_database=Demo", "mssql_username=demo",
                            "mssql_password=demo", "mssql_auth=server"});
  return WaitForProgram(pid, 120);
}

void ClickButton(QWidget* page, const char* name) {
  auto* b = page->findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name << " on " << page->objectName().toStdString();
  b->click();
  // Samples are read in the background.
  ASSERT_TRUE(WaitWhilePageBusy(page));
}

}  // namespace rowspill::test

namespace rowspill::test {

bool HasFocus(const QWidget* widget) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == widget || widget->isAncestorOf(focus));
}

}  // namespace rowspill::test
