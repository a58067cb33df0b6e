// "Start a task - Rowspill": four new-export links, four open-session
// links each with a drop-down of that kind's recent session files, and
// "Do not show on start". The dialog only picks; the main window acts once
// it has closed (so no other dialog opens on top of it).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "model/SessionFiles.h"

class QCheckBox;
class QToolButton;

namespace rowspill {

class TStartTaskDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TStartTaskDlg(QWidget* parent = nullptr);

  // What the user picked; run by the main window after exec() returned.
  std::function<void()> Chosen;

  // Filled by the main window before exec().
  std::function<void(const std::string& convertType)> NewExport;
  std::function<void(TSessionKind kind)> OpenSessionCommand;
  std::function<void(TSessionKind kind, const std::string& fileName)> OpenRecent;

  // The "..." button of a kind (its menu lists the recent files).
  QToolButton* RecentButton(TSessionKind kind) const;

 private:
  void Pick(std::function<void()> action);
  QCheckBox* chkNotShow_;
  QToolButton* recentButtons_[4] = {};
};

}  // namespace rowspill
