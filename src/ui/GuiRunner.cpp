#include "ui/GuiRunner.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>

#include "app/Application.h"
#include "services/RunMode.h"
#include "source/ssh/HostKeyQuestion.h"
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
    SetSSHHostKeyAsker([](const TSSHHostKeyQuestion& question) {
      QString text = QString::fromStdString(question.Text);
      text.replace("\r\n", "\n");
      QString title = QString::fromStdString("SSH server " + question.Host + ":" + std::to_string(question.Port));
      return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Cancel) == QMessageBox::Ok;
    });
    TMainForm form;
    form.show();
    (void)app;
    QApplication::exec();
    SetSSHHostKeyAsker(nullptr);
    SetErrorPresenter(nullptr);
  });
}

}  // namespace rowspill
