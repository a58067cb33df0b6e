// What the wizard tests share: a fixture that logs on to a sample server,
// makes a wizard of a kind and format, drives its pages with a test's steps
// (closing whatever they leave open, so a failed step never hangs the
// suite), runs the export, saves the session and runs it again headless.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "model/SessionFiles.h"
#include "support/TempDir.h"
#include "ui/wizard/ConvertWizard.h"

namespace rowspill {
class TDBObjectFactory;
}

namespace rowspill::test {

// Saves where the test says, as the "Save Session" dialog would.
class SaveAnswers : public TSessionUserInterface {
 public:
  bool Confirm(const std::string&) override { return false; }
  void ExecuteSaveDialog(TSessionSaveDlg& dialog) override;
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  std::string SaveAs;
  std::vector<std::string> Errors;
};

class WizardFixture : public ::testing::Test {
 protected:
  WizardFixture();
  ~WizardFixture() override;
  void LogOn(uint16_t port);
  std::unique_ptr<TConvertWizard> Make(const std::string& convertType, const std::string& destType);
  // Runs `steps` while the wizard shows its pages (a new wizard, or the
  // saved session `sessionFile` opened, which first loads in the
  // background) and closes what they leave open.
  void Drive(TConvertWizard& wizard, const std::function<void()>& steps, const std::string& sessionFile = {});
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

// Clicks a page's button, then waits for what the click reads in the
// background.
void ClickButton(QWidget* page, const char* name);

}  // namespace rowspill::test
