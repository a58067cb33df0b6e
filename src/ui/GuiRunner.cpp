#include "ui/GuiRunner.h"

#include <QApplication>

#include <clocale>
#include <exception>

#include "app/Application.h"
#include "app/RowspillApp.h"
#include "batch/BatchFileCreator.h"
#include "services/RunMode.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/HostKeyDialog.h"
#include "ui/MainForm.h"
#include "ui/RowspillApplication.h"
#include "ui/Screenshots.h"
#include "ui/SessionSaveForm.h"
#include "ui/UiTools.h"
#include "ui/wizard/ConvertWizard.h"

namespace rowspill {

void InstallGuiRunner(int& argc, char** argv) {
  SetGuiRunner([&argc, argv](TApp& app) {
    TRowspillApplication qapp(argc, argv);
    // QApplication adopts the user's locale; numbers must not follow it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Rowspill");
    QApplication::setApplicationDisplayName("Rowspill");
    SetErrorPresenter([](const std::string& message) {
      // Exports run on a worker thread; boxes belong to the window's.
      QMetaObject::invokeMethod(
          qApp, [text = QString::fromStdString(message)] { ErrorMessage(QApplication::activeWindow(), text); },
          Qt::AutoConnection);
    });
    // Only a person at the desktop program may accept an SSH server's new
    // host key; command-line runs leave the question unanswered.
    SetSSHHostKeyAsker(AskSSHHostKey);

    auto* dbApp = dynamic_cast<TDBConvertApp*>(&app);
    TDBObjectFactory* source = dbApp ? dbApp->SourceDBObjectFactory.get() : nullptr;
    if (!source) {
      ShowError("The source database side is missing; the desktop program cannot start.");
      return;
    }
    source->GetLogon().ShowError = [](const std::string& message) { ShowError(message); };

    // The batch-file creator and the session manager live for the run;
    // the session manager offers batch files for saved sessions.
    TLogonBatchFileCreator batchFileCreator;
    batchFileCreator.SourceLogon = &source->GetLogon().LogonOption();
    TSessionManager sessionManager(&batchFileCreator);
    TQtSessionUserInterface sessionUi;
    TSessionManager::SetInstance(&sessionManager);
    SetSessionUserInterface(&sessionUi);
    InstallWizardLauncher();

    try {
      TMainForm form(*source, &batchFileCreator);
      batchFileCreator.Dialog = [&form](TLogonBatchOptions& options) {
        return TLogonBatchFileCreateDlg::Run(options, &form);
      };
      if (ScreenshotMode()) {
        form.LogonOnFirstShow = false;
        TakeScreenshots(form, batchFileCreator);
      } else {
        form.show();
        QApplication::exec();
      }
    } catch (const std::exception& e) {
      // Shown while the Qt application still exists.
      app.HandleException(e.what());
    }
    batchFileCreator.Dialog = nullptr;
    SetWizardLauncher(nullptr);
    SetQueryExportLauncher(nullptr);
    SetSessionUserInterface(nullptr);
    TSessionManager::SetInstance(nullptr);
    source->GetLogon().ShowError = nullptr;
    SetSSHHostKeyAsker(nullptr);
    SetErrorPresenter(nullptr);
  });
}

}  // namespace rowspill
