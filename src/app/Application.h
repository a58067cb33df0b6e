// The application object chain. One object per process, made by the
// program's entry through TRowspill::Instance(); it chooses the headless or
// the interactive run by the arguments, owns the process-wide services
// (session object factory, database object factories, ...) for the whole
// run and publishes them in the global stores.
//
// Layers: TApp (run modes, logging set-up, error handling) <- TConvertApp
// (session object factory) <- TDBConvertApp (database sides) <- TOutfeed
// (the database-to-file direction) <- TRowspill (this product: the
// singleton accessor). Everything runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/Log.h"

namespace rowspill {

class TApp {
 public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // The singleton; raises "TApp not create." when there is none.
  static TApp& Instance();
  static bool Exists();

  virtual bool IsCommandLine() const { return !Arguments.empty(); }
  // The run as the arguments select it; releases nothing itself.
  virtual void Run();
  virtual bool RunCommandLine() = 0;
  // What the process exits with after Run (see TCmdLineProcessor::ExitStatus).
  int ExitStatus = 0;
  virtual void RunGUI() = 0;
  virtual std::string GetSystemInfo();

  // Every error that reaches the interactive message loop unhandled: logged
  // at error level to "Global", shown, then the error memory cleared.
  void HandleException(const std::string& message);

  bool GUIMode = false;
  std::string AppName;
  std::vector<std::string> Arguments;

 protected:
  // Arguments without the program name. Becomes the singleton unless one
  // exists (then Abandoned() is true and the object must be dropped).
  TApp(std::string appName, std::vector<std::string> arguments);
  bool Abandoned() const { return abandoned_; }

 private:
  std::unique_ptr<TFileLogAppender> exceptionLogAppender_;
  std::unique_ptr<TMemoryLogAppender> errorMemory_;
  bool abandoned_ = false;
};

// The interactive run is provided by the interface library, which the
// program's entry installs; the core itself never touches a window toolkit.
// The runner gets the application and returns when the main window closes.
using TGuiRunner = std::function<void(TApp& app)>;
void SetGuiRunner(TGuiRunner runner);

// "ShowLaunch" (default true): whether the main window shows the start
// dialog, stored inverted as "NotShowLaunch" ("-1" hidden, "0" shown).
bool GetShowLaunch();
void SetShowLaunch(bool show);

// The operating system's name and version, the language and the decimal
// separator, one per line (no trailing line end).
std::string BaseSystemInfo();

}  // namespace rowspill
