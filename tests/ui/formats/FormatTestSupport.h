// What the format view tests share: a destination page's format area built
// and bound on its own (no wizard, no server), and a wizard fixture that
// runs an export against the demo server, saves the session and runs it
// again headless.
#pragma once

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "model/SessionFiles.h"
#include "support/TempDir.h"
#include "ui/formats/FormatViews.h"
#include "ui/wizard/ConvertWizard.h"
#include "writers/FileExportOptions.h"

class QTableWidget;

namespace rowspill {
class TDBObjectFactory;
}

namespace rowspill::test {

// One page with the common controls a format view relies on (the file or
// folder edit and the column map) and the format's own controls, bound
// to its controller over `model`.
class FormatPage {
 public:
  FormatPage(const std::string& destType, bool setPage, TDataConvertModel& model);
  ~FormatPage();
  template <typename T>
  T* Get(const char* name) const {
    return Form->findChild<T*>(QString::fromLatin1(name));
  }
  // Adds a column-map row: include box, source and destination name.
  void AddColumn(const std::string& name, bool included = true);
  std::unique_ptr<QWidget> Form;
  QGroupBox* Area = nullptr;
  QTableWidget* Fields = nullptr;
  std::unique_ptr<TUIPackage> Package;
  std::unique_ptr<TFileExportController> Controller;
};

// Saves where the test says, as the "Save Session" dialog would.
class SaveAnswers : public TSessionUserInterface {
 public:
  bool Confirm(const std::string&) override { return false; }
  void ExecuteSaveDialog(TSessionSaveDlg& dialog) override;
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  std::string SaveAs;
  std::vector<std::string> Errors;
};

class FormatWizardTest : public ::testing::Test {
 protected:
  FormatWizardTest();
  ~FormatWizardTest() override;
  void LogOn(uint16_t port);
  std::unique_ptr<TConvertWizard> Make(const std::string& convertType, const std::string& destType);
  // Runs `steps` while the wizard shows its pages and closes what they
  // leave open, so a failed step never hangs the suite.
  void Drive(TConvertWizard& wizard, const std::function<void()>& steps);
  // "Run" on the summary page, then waits for the run to end.
  static bool RunToEnd(TConvertWizard& wizard);
  // The program run headless over the saved session; its exit status.
  int RunHeadless(const std::string& session, uint16_t port);

  TDBObjectFactory& factory_;
  SaveAnswers answers_;
  TSessionManager manager_;
  MessageLog messages_;
  TempDir dir_;
};

void ClickButton(QWidget* page, const char* name);
// The widget (or a part of it, such as an editable list's line) has the
// keyboard focus.
bool HasFocus(const QWidget* widget);

}  // namespace rowspill::test
