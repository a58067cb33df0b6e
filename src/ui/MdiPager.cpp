/*
 * Keeps a tab bar in step with the sub-windows of an MDI area. OpenChild appends a window and a
 * tab at the same position, and each window's destruction removes both, so tab index i names
 * windows_[i]. Selecting a tab maximises and activates its window, and the bar hides while it has
 * no tabs. lastClicked_ holds the tab that clicks, selection and the context menu last touched,
 * and Close and Rename act on that tab.
 */
#include "ui/MdiPager.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include "ui/UiTools.h"

namespace rowspill {

TMDIPager::TMDIPager(QMdiArea* area, QTabBar* tabBar, QObject* parent)
    : QObject(parent), area_(area), tabBar_(tabBar) {
  tabBar_->setVisible(false);
  tabBar_->setContextMenuPolicy(Qt::CustomContextMenu);
  tabBar_->setDocumentMode(true);
  tabBar_->setExpanding(false);
  // A click outside any tab reports -1, which clears lastClicked_ so that Rename and Close then do
  // nothing.
  connect(tabBar_, &QTabBar::tabBarClicked, this, [this](int index) {
    lastClicked_ = index;
  });
  // Selecting a tab, by the user or through setCurrentIndex, raises its window; -1 means there is
  // no tab and is ignored.
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) {
      lastClicked_ = index;
      BringActiveToFront();
    }
  });
  connect(tabBar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowContextMenu(at); });
}

QWidget* TMDIPager::OpenChild(const std::function<QWidget*()>& make, const QString& title) {
  QWidget* child = nullptr;
  // A factory that throws is handled the same way as one that returns null.
  try {
    child = make();
  } catch (...) {
    child = nullptr;
  }
  if (!child) {
    ErrorMessage(area_->window(), QString("Form create error, please send mail to ") + SupportAddress + "!",
                 "System Error");
    return nullptr;
  }
  // Both the child and its sub-window delete themselves on close, so closing ends in destroyed,
  // which calls Removed to drop the tab.
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(title);
  QMdiSubWindow* window = area_->addSubWindow(child);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Without an icon of its own a maximised child shows the toolkit's logo
  // in the menu bar.
  window->setWindowIcon(area_->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  windows_.emplace_back(window);
  connect(window, &QObject::destroyed, this, [this, window] { Removed(window); });
  // The tab takes the same position as the window in windows_. For example, with tabs 0 and 1 open
  // the new tab is 2, and setCurrentIndex(2) fires currentChanged to raise it.
  const int index = tabBar_->addTab(title);
  tabBar_->setVisible(true);
  window->showMaximized();
  tabBar_->setCurrentIndex(index);
  emit ChildrenChanged();
  return child;
}

void TMDIPager::Removed(QMdiSubWindow* window) {
  int index = -1;
  // A destroyed window's QPointer may already read null here, so the first cleared entry counts as
  // a match as well as a direct hit.
  for (size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].isNull() || windows_[i] == window) {
      index = static_cast<int>(i);
      break;
    }
  if (index < 0) return;
  // During teardown the bar or the area may already be gone, so only the list is trimmed.
  if (!tabBar_ || !area_) {
    windows_.erase(windows_.begin() + index);
    return;
  }
  windows_.erase(windows_.begin() + index);
  // Signals are blocked so that removing and reselecting tabs does not re-enter the currentChanged
  // handler; the window is raised explicitly below instead.
  const QSignalBlocker block(tabBar_);
  tabBar_->removeTab(index);
  if (tabBar_->count() == 0) {
    tabBar_->setVisible(false);
  } else {
    // The tab before the closed one (the new first when the first went).
    int next = index > 0 ? index - 1 : 0;
    // For example, closing tab 2 of three selects tab 1, and closing tab 0 selects the new tab 0.
    tabBar_->setCurrentIndex(next);
    BringActiveToFront();
  }
  emit ChildrenChanged();
}

void TMDIPager::CloseTabOf(QWidget* child) {
  for (auto& w : windows_)
    if (w && w->widget() == child) {
      w->close();
      return;
    }
}

void TMDIPager::BringActiveToFront() {
  if (!tabBar_ || !area_) return;
  const int index = tabBar_->currentIndex();
  if (index < 0 || index >= static_cast<int>(windows_.size()) || !windows_[index]) return;
  area_->setActiveSubWindow(windows_[index]);
  windows_[index]->showMaximized();
}

void TMDIPager::ActivateByIndex(int index) {
  if (index >= 0 && index < tabBar_->count()) tabBar_->setCurrentIndex(index);
}

void TMDIPager::CloseAll() {
  // Walks backwards and rechecks the size in case a close shrinks windows_ during the loop.
  for (int i = static_cast<int>(windows_.size()) - 1; i >= 0; --i)
    if (i < static_cast<int>(windows_.size()) && windows_[i]) windows_[i]->close();
}

int TMDIPager::TabCount() const { return tabBar_ ? tabBar_->count() : 0; }

QWidget* TMDIPager::ChildAt(int index) const {
  if (index < 0 || index >= static_cast<int>(windows_.size()) || !windows_[index]) return nullptr;
  return windows_[index]->widget();
}

void TMDIPager::RenameTab(int index, const QString& name) {
  // Names made only of spaces are rejected, but an accepted name is stored untrimmed.
  if (index < 0 || index >= tabBar_->count() || name.trimmed().isEmpty()) return;
  tabBar_->setTabText(index, name);
  if (QWidget* child = ChildAt(index)) child->setWindowTitle(name);
}

void TMDIPager::AskRename() {
  const int index = lastClicked_;
  if (index < 0 || index >= tabBar_->count()) return;
  QDialog dialog(area_->window());
  dialog.setObjectName("RenameTabDlg");
  dialog.setWindowTitle("Rename Tab Name");
  auto* current = new QLineEdit(tabBar_->tabText(index), &dialog);
  current->setObjectName("edtCurrent");
  current->setReadOnly(true);
  auto* edit = new QLineEdit(tabBar_->tabText(index), &dialog);
  edit->setObjectName("edtNew");
  auto* form = new QFormLayout;
  form->addRow("Current Tab name: ", current);
  form->addRow("New Tab name: ", edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* top = new QVBoxLayout(&dialog);
  top->addLayout(form);
  top->addWidget(buttons);
  edit->setFocus();
  edit->selectAll();
  if (dialog.exec() == QDialog::Accepted) RenameTab(index, edit->text());
}

void TMDIPager::ShowContextMenu(const QPoint& at) {
  // Right-clicking a tab selects it and makes it the target of Close and Rename.
  const int index = tabBar_->tabAt(at);
  if (index >= 0) {
    tabBar_->setCurrentIndex(index);
    lastClicked_ = index;
  }
  QMenu menu;
  QAction* close = menu.addAction("&Close");
  QAction* rename = menu.addAction("&Rename");
  QAction* chosen = menu.exec(tabBar_->mapToGlobal(at));
  if (chosen == close) {
    // Closing goes through the sub-window, so Removed then drops the tab.
    if (QWidget* child = ChildAt(lastClicked_)) CloseTabOf(child);
  } else if (chosen == rename) {
    AskRename();
  }
}

}  // namespace rowspill
