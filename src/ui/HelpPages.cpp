/*
 * Looks a help page up in a fixed list of folders and opens the first match through the desktop's
 * URL handler, or shows an error naming the page.
 */
#include "ui/HelpPages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "ui/UiTools.h"

namespace rowspill {

QString HelpPagePath(const QString& page) {
  const QString exeDir = QCoreApplication::applicationDirPath();
  const QStringList roots = {exeDir + "/help", exeDir + "/../share/rowspill/help",
#ifdef ROWSPILL_SOURCE_DIR
                             QString(ROWSPILL_SOURCE_DIR) + "/docs/help"
#endif
  };
  // The first root that holds the page as a regular file wins, and its absolute path is returned.
  for (const QString& root : roots) {
    QFileInfo f(root + "/" + page);
    if (f.isFile()) return f.absoluteFilePath();
  }
  return QString();
}

void OpenHelpPage(const QString& page) {
  const QString path = HelpPagePath(page);
  if (path.isEmpty()) {
    ErrorMessage(nullptr, "The help page \"" + page + "\" is not installed.");
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace rowspill
