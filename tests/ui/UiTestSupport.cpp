/*
 * Builds the sample server used by the interface tests and the wait helper for wizard pages.
 */
#include "UiTestSupport.h"

#include "support/TempDir.h"
#include "ui/wizard/WizardPages.h"

namespace rowspill::test {

DemoServer::DemoServer() {
  server_.AddLogin("demo", "demo");
  // Demo is loaded from the example script; Archive gets one table so the database list has a
  // second name.
  server_.ExecSqlite("Demo", "dbo", ReadFileBytes(ROWSPILL_SOURCE_DIR "/examples/demo/Demo.dbo.sql"));
  server_.ExecSqlite("Archive", "dbo", "CREATE TABLE Old(ID int);");
  server_.Start();
}

TStringList DemoServer::LogonParams(const std::string& password) const {
  return TStringList{"server=127.0.0.1", "port=" + std::to_string(server_.Port()), "database=Demo",
                     "username=demo",    "password=" + password,                  "auth=server"};
}

bool WaitWhilePageBusy(QWidget* widget, int ms) {
  auto* page = widget ? qobject_cast<TWizardDlg*>(widget->window()) : nullptr;
  // A null widget, or one outside any wizard page, has nothing to wait for and counts as done.
  if (!page) return true;
  return WaitFor([page] { return !page->Busy(); }, ms);
}

}  // namespace rowspill::test
