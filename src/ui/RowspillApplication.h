// The Qt application object of the desktop program. Errors never cross
// Qt's event loop: whatever an event handler lets escape goes to the
// application's error handling (logged to "Global" and shown), and the
// loop goes on.
#pragma once

#include <QApplication>

namespace rowspill {

class TRowspillApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace rowspill
