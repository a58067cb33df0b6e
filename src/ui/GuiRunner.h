// Installs the interactive run into the application object: a Qt
// application with the main window, its message loop, and the error dialog.
#pragma once

namespace rowspill {

// argc/argv are kept for the Qt application object; they must outlive it
// (main's own arguments do).
void InstallGuiRunner(int& argc, char** argv);

}  // namespace rowspill
