// What the interface tests share: a sample server with the demo database,
// the messages the program would have shown, and waiting for work that
// runs off the main thread.
#pragma once

#include <QApplication>
#include <QString>
#include <QTest>

#include <string>
#include <vector>

#include "base/StringList.h"
#include "support/SampleServer.h"
#include "ui/UiTools.h"

namespace rowspill::test {

// Collects messages instead of showing boxes; confirmations get `Answer`.
class MessageLog {
 public:
  MessageLog() {
    SetMessageHandler([this](const QString& kind, const QString& title, const QString& text) {
      Kinds.push_back(kind.toStdString());
      Titles.push_back(title.toStdString());
      Texts.push_back(text.toStdString());
      return Answer;
    });
  }
  ~MessageLog() { SetMessageHandler(nullptr); }
  std::string Last() const { return Texts.empty() ? std::string() : Texts.back(); }
  bool Answer = true;
  std::vector<std::string> Kinds, Titles, Texts;
};

// The demo database on a sample server with the login demo/demo.
class DemoServer {
 public:
  DemoServer();
  uint16_t Port() const { return server_.Port(); }
  // The logon as command-line keys.
  TStringList LogonParams(const std::string& password = "demo") const;
  SampleServer& Server() { return server_; }

 private:
  SampleServer server_;
};

// Waits (processing events) until the condition holds; false on time-out.
template <typename F>
bool WaitFor(F condition, int ms = 30000) {
  return QTest::qWaitFor(condition, ms);
}

// Waits while the wizard page holding `widget` reads in the background (a
// sample, a session); false on time-out.
bool WaitWhilePageBusy(QWidget* widget, int ms = 30000);

}  // namespace rowspill::test
