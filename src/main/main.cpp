// The program's entry: one application object, one run; the exit status
// is 0 unless a headless run asked for a scheduler's one (exitcode=1).
//
// Built twice: with the desktop windows (rowspill-desktop) and without
// (rowspill). The one without hands a start without arguments, the
// interactive one, over to the other, found beside it.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/RowspillApp.h"
#include "services/AppConfig.h"
#include "services/RunMode.h"

#ifdef ROWSPILL_WITH_UI
#include "ui/GuiRunner.h"
#endif

#ifndef ROWSPILL_WITH_UI
namespace {

// Replaces this process with the desktop program; returns only when that
// cannot be done, with the exit status to end with.
int StartDesktopProgram(char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string desktop = (ec ? std::filesystem::path(argv[0]) : self).parent_path() / "rowspill-desktop";
  ::execv(desktop.c_str(), argv);
  const int error = errno;
  std::fprintf(stderr,
               "rowspill: cannot start the desktop program %s: %s.\n"
               "Run an export with arguments, for example: rowspill session=FILE logfile=FILE\n",
               desktop.c_str(), std::strerror(error));
  return 1;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifndef ROWSPILL_WITH_UI
  if (argc <= 1) return StartDesktopProgram(argv);
#endif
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
