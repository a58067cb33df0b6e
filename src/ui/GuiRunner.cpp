#include "ui/GuiRunner.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>

#include "app/Application.h"
#include "services/RunMode.h"
#include "ui/HostKeyDialog.h"
#include "ui/MainWindow.h"

namespace rowspill {

void InstallGuiRunner(int& argc, char** argv) {
  SetGuiRunner([&argc, argv](TApp& app) {
    QApplication qapp(argc, argv);
    // QApplication adopts the user's locale; numbers must not follow it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Rowspill");
    QApplication::setApplicationDisplayName("Rowspill");
    SetErrorPresenter([](const std::string& message) {
      QMessageBox::critical(QApplication::activeWindow(), "Error", QString::fromStdString(message));
    });
    // Only a person at the desktop program may accept an SSH server's new
    // host key; command-line runs leave the question unanswered.
    SetSSHHostKeyAsker(AskSSHHostKey);
    TMainForm form;
    form.show();
    (void)app;
    QApplication::exec();
    SetSSHHostKeyAsker(nullptr);
    SetErrorPresenter(nullptr);
  });
}

}  // namespace rowspill
