/*
 * Catches every exception that escapes Qt's event dispatch and reports it, so the event loop keeps
 * running.
 */
#include "ui/RowspillApplication.h"

#include <exception>
#include <string>

#include "app/Application.h"
#include "services/RunMode.h"

namespace rowspill {

namespace {

void Report(const std::string& message) {
  if (TApp::Exists())
    TApp::Instance().HandleException(message);
  else
    ShowError(message);
}

}  // namespace

bool TRowspillApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Report(e.what());
  } catch (...) {
    Report("Unknown error");
  }
  // Reached only after a caught exception, and the event then counts as not handled.
  return false;
}

}  // namespace rowspill
