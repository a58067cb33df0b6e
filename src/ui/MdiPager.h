// TMDIPager: the tab bar over the main window's child windows. Each tab is
// tied to one sub-window of the MDI area (QPointer, so a window that
// closes on its own never leaves a dangling tab). The bar is hidden while
// there are no tabs. Context menu: "Close" and "Rename".
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QWidget;

namespace rowspill {

class TMDIPager : public QObject {
  Q_OBJECT
 public:
  // Neither is owned; both live in the main window.
  TMDIPager(QMdiArea* area, QTabBar* tabBar, QObject* parent = nullptr);

  // Makes the child (maximised, in a new tab titled `title`). When making
  // it fails, says "Form create error, please send mail to <support>!" in
  // a box titled "System Error" and returns nullptr.
  QWidget* OpenChild(const std::function<QWidget*()>& make, const QString& title);
  void CloseTabOf(QWidget* child);
  void BringActiveToFront();
  void ActivateByIndex(int index);
  // Every child window, last first.
  void CloseAll();
  int TabCount() const;
  QWidget* ChildAt(int index) const;
  // Renames the tab and its window unless the new name is blank.
  void RenameTab(int index, const QString& name);
  // The "Rename Tab Name" dialog for the tab last clicked.
  void AskRename();
  int LastClicked() const { return lastClicked_; }

 signals:
  void ChildrenChanged();

 private:
  void Removed(QMdiSubWindow* window);
  void ShowContextMenu(const QPoint& at);
  // Guarded: the main window's teardown may delete them before the last
  // sub-window says it is gone.
  QPointer<QMdiArea> area_;
  QPointer<QTabBar> tabBar_;
  std::vector<QPointer<QMdiSubWindow>> windows_;
  int lastClicked_ = -1;
};

inline constexpr const char* SupportAddress = "support@rowspill.example";
inline constexpr const char* HomepageAddress = "https://rowspill.example/";

}  // namespace rowspill
