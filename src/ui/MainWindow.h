// The main window of the interactive run.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace rowspill {

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);

 private:
  QMdiArea* workspace_;
};

}  // namespace rowspill
