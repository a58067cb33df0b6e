/*
 * Implements the wizard fixture that the wizard tests share. The constructor installs the
 * save-answering interface and a session manager, and clears the remembered delimiter and quote.
 * The destructor unhooks both in reverse order and logs off. Drive queues the test's steps with a
 * zero timer before it starts or opens the wizard, so the steps run from the event loop once the
 * wizard is going. ClickButton and RunToEnd wait on the background work each click starts.
 */
#include "WizardTestSupport.h"

#include <QPushButton>
#include <QTimer>

#include "model/ConvertTypeOptions.h"
#include "services/Paths.h"
#include "services/SettingsStore.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/ProgramRun.h"

namespace rowspill::test {

void SaveAnswers::ExecuteSaveDialog(TSessionSaveDlg& dialog) {
  // An empty SaveAs leaves the dialog as it is, so a test that sets no path decides nothing about
  // the save.
  if (SaveAs.empty()) return;
  dialog.FileName = SaveAs;
  // Saved is whatever the dialog's own name check returns, as it would be for a typed name.
  dialog.Saved = dialog.ValidateFileName();
}

// The factory is the global source factory, so the logon outlives the fixture unless the
// destructor logs it off.
WizardFixture::WizardFixture() : factory_(*UDBGlobalStore::SourceDBObjectFactory) {
  SetSessionUserInterface(&answers_);
  TSessionManager::SetInstance(&manager_);
  // Text views remember the user's delimiter and quote between wizards.
  Settings().DeleteValue(ProductRegKey, "Delimiter");
  Settings().DeleteValue(ProductRegKey, "QuotedBy");
}

WizardFixture::~WizardFixture() {
  // Teardown runs in the reverse of the constructor's order: manager and interface are unhooked
  // before the logoff.
  TSessionManager::SetInstance(nullptr);
  SetSessionUserInterface(nullptr);
  factory_.GetLogon().Logoff();
}

void WizardFixture::LogOn(uint16_t port) {
  TStringList params{"server=127.0.0.1", "port=" + std::to_string(port), "database=Demo",
                     "username=demo",    "password=demo",                "auth=server"};
  // ASSERT_TRUE in a void function only returns from LogOn; the caller goes on even after a failed
  // logon.
  ASSERT_TRUE(factory_.GetLogon().LogonByCmdLine(params));
}

std::unique_ptr<TConvertWizard> WizardFixture::Make(const std::string& convertType, const std::string& destType) {
  // The convert type chooses the options kind; DestType then selects the format view the
  // destination page shows.
  auto options = TConvertTypeOptions::FromConvertType(convertType);
  options->DestType = destType;
  return NewWizard(std::move(options));
}

void WizardFixture::Drive(TConvertWizard& wizard, const std::function<void()>& steps, const std::string& sessionFile) {
  // The lambda captures by reference, so the wizard and `steps` must stay alive until this queued
  // call has run.
  QTimer::singleShot(0, [&] {
    // Waits first for background work, such as a session still loading, before any step touches a
    // page.
    EXPECT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    steps();
    if (wizard.Running()) {
      // Stop before close; the result of the second wait is ignored, so ClosePages runs even if
      // the run has not ended by then.
      wizard.StopRun();
      WaitFor([&] { return !wizard.Running(); });
    }
    if (!wizard.Closed()) wizard.ClosePages(nullptr);
  });
  if (sessionFile.empty())
    wizard.RunNew();
  else
    wizard.OpenSession(sessionFile);
}

bool WizardFixture::RunToEnd(TConvertWizard& w) {
  ClickButton(w.SummaryPage(), "btnNext");
  // All three must hold: the run page shows, the run has ended and Close is enabled; 60000 goes to
  // WaitFor unchanged.
  return WaitFor([&] { return w.RunPage()->isVisible() && !w.Running() && w.RunPage()->CloseButton()->isEnabled(); },
                 60000);
}

int WizardFixture::RunHeadless(const std::string& session, uint16_t port) {
  // The headless program gets the session and the same demo-server logon as mssql_ keys, and
  // writes its log into the test folder.
  pid_t pid = StartProgram(ROWSPILL_PROGRAM, dir_.Path(),
                           {"session=" + session, "logfile=" + dir_.File("headless.log"), "mssql_server=127.0.0.1",
                            "mssql_port=" + std::to_string(port), "mssql_database=Demo", "mssql_username=demo",
                            "mssql_password=demo", "mssql_auth=server"});
  return WaitForProgram(pid, 120);
}

void ClickButton(QWidget* page, const char* name) {
  // findChild searches all descendants by object name, not only direct children.
  auto* b = page->findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name << " on " << page->objectName().toStdString();
  b->click();
  // On a failed wait the ASSERT returns from here; the caller carries on.
  ASSERT_TRUE(WaitWhilePageBusy(page));
}

}  // namespace rowspill::test
