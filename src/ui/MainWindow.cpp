/*
 * Builds the interactive run's main window: a titled, 1024 by 700 frame centred on a tabbed MDI
 * area with closable tabs.
 */
#include "ui/MainWindow.h"

#include <QMdiArea>

namespace rowspill {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), workspace_(new QMdiArea(this)) {
  setWindowTitle("Rowspill");
  workspace_->setViewMode(QMdiArea::TabbedView);
  workspace_->setTabsClosable(true);
  setCentralWidget(workspace_);
  resize(1024, 700);
}

}  // namespace rowspill
