/*
 * Keeps one process-wide application object: the first TApp constructed registers itself in a
 * file-level pointer, and any later one is only marked abandoned. Run takes either the
 * command-line path, which drops the debug log and swallows exceptions into it, or the GUI path.
 * The GUI path attaches an exception-log file and an in-memory error buffer to the global logger
 * for the duration of RunGUI and detaches them afterwards in reverse order. The file also holds
 * the replaceable GUI runner, the system description text and the stored launch-screen setting.
 */
#include "app/Application.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "services/AppConfig.h"
#include "services/Paths.h"
#include "services/RunMode.h"
#include "services/SettingsStore.h"

namespace rowspill {

namespace {

TApp* singleton = nullptr;

TGuiRunner& GuiRunnerSlot() {
  static TGuiRunner runner;
  return runner;
}

std::string LanguageName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "C";
}

}  // namespace

TApp::TApp(std::string appName, std::vector<std::string> arguments)
    : AppName(std::move(appName)), Arguments(std::move(arguments)) {
  // A second instance neither sets the application name nor replaces the registered one.
  if (singleton) {
    abandoned_ = true;
    return;
  }
  SetAppName(AppName);
  // Rereads the name after setting it, so AppName holds whatever GetAppName returns, which may
  // differ from the name passed in.
  AppName = GetAppName();
  singleton = this;
}

TApp::~TApp() {
  if (singleton == this) singleton = nullptr;
  SetGUIMode(false);
}

TApp& TApp::Instance() {
  if (!singleton) throw EConvertError("TApp not create.");
  return *singleton;
}

bool TApp::Exists() { return singleton != nullptr; }

void TApp::Run() {
  SetLogTimeSeparator(AppConfig().TimeSeparator);
  GlobalLog().Debug("Start " + AppName);
  // Exceptions from a command-line run only reach the debug log and are not rethrown.
  if (IsCommandLine()) {
    // No Log window can show the debug log of a run from the command line,
    // so none is kept (and nothing is built only to be logged there).
    TDebugHelper::SetKept(false);
    try {
      RunCommandLine();
    } catch (const std::exception& e) {
      GlobalLog().Debug(e.what());
    }
    return;
  }
  GUIMode = true;
  SetGUIMode(true);
  TLogger& global = GlobalLog();
  try {
    exceptionLogAppender_ =
        std::make_unique<TFileLogAppender>(GetAppDataFolder(AppName) + "exception.log");
  } catch (const std::exception& e) {
    // The folder cannot be made: the run stops before the main window.
    GlobalLog().Debug(e.what());
    ShowError(e.what());
    return;
  }
  exceptionLogAppender_->Threshold = TLogLevel::Error;
  errorMemory_ = std::make_unique<TMemoryLogAppender>(1024);
  errorMemory_->Threshold = TLogLevel::Error;
  global.AddAppender(exceptionLogAppender_.get());
  global.AddAppender(errorMemory_.get());
  SetErrorMemory(errorMemory_.get());
  try {
    RunGUI();
  } catch (const std::exception& e) {
    HandleException(e.what());
  }
  SetErrorMemory(nullptr);
  global.RemoveAppender(errorMemory_.get());
  global.RemoveAppender(exceptionLogAppender_.get());
  errorMemory_.reset();
  exceptionLogAppender_.reset();
}

void TApp::HandleException(const std::string& message) {
  try {
    GlobalLog().Error(message);
  } catch (const std::exception&) {
    // The exception log itself failed; the dialog below still tells the user.
  }
  ShowError(message);
  // The error buffer is cleared only after the dialog has shown the message.
  if (TMemoryLogAppender* memory = ErrorMemory()) memory->Clear();
}

std::string BaseSystemInfo() {
  std::string os = "Linux";
  utsname u{};
  if (uname(&u) == 0) os = std::string(u.sysname) + " " + u.release + " " + u.version;
  return os + "\r\n" + "System Language: " + LanguageName() + "\r\n" +
         "System Decimal Separator: " + std::string(1, AppConfig().DecimalSeparator);
}

std::string TApp::GetSystemInfo() { return BaseSystemInfo(); }

void SetGuiRunner(TGuiRunner runner) { GuiRunnerSlot() = std::move(runner); }

TGuiRunner& GuiRunner();
TGuiRunner& GuiRunner() { return GuiRunnerSlot(); }

// A missing value is created as an empty entry and shows the launch screen; any exception also
// shows it, and it is hidden only when the stored text converts to true.
bool GetShowLaunch() {
  TSettingsStore& s = Settings();
  try {
    auto v = s.ReadValue(ProductRegKey, "NotShowLaunch");
    if (!v) {
      s.WriteValue(ProductRegKey, "NotShowLaunch", "");
      return true;
    }
    auto hidden = TryStrToBool(*v);
    return !(hidden && *hidden);
  } catch (const std::exception&) {
    return true;
  }
}

// The key records hiding, so showing stores "0" and hiding stores "-1".
void SetShowLaunch(bool show) { Settings().WriteValue(ProductRegKey, "NotShowLaunch", show ? "0" : "-1"); }

}  // namespace rowspill
