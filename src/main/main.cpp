// The program's entry: one application object, one run; the exit status
// is 0 unless a headless run asked for a scheduler's one (exitcode=1).
#include <clocale>
#include <string>
#include <vector>

#include "app/RowspillApp.h"
#include "services/AppConfig.h"
#include "services/RunMode.h"

#ifdef ROWSPILL_WITH_UI
#include "ui/GuiRunner.h"
#endif

int main(int argc, char** argv) {
  // Numbers are never formatted through the process locale.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = 0;
  try {
    rowspill::LoadAppConfig();
#ifdef ROWSPILL_WITH_UI
    rowspill::InstallGuiRunner(argc, argv);
#endif
    rowspill::TRowspill& app = rowspill::TRowspill::Create(argv[0], std::move(args));
    app.Run();
    status = app.ExitStatus;
  } catch (const std::exception& e) {
    // Start-up failed: the message is shown (interactive) and the run ends.
    rowspill::ShowError(e.what());
  }
  rowspill::TRowspill::Release();
  return status;
}
