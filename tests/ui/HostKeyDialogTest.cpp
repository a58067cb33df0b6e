/*
 * Drives the SSH host-key question through a real modal message box. A zero-delay timer finds the
 * box, records its text and title, and clicks the chosen button. This lets AskSSHHostKey return
 * while the test is blocked inside the box's modal loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/HostKeyDialog.h"

namespace rowspill {
namespace {

// Answers the question box once it is up with the given button, after
// noting what it showed.
void AnswerWith(QMessageBox::StandardButton button, QString* shownText, QString* shownTitle) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      // Re-arms itself through the event loop until the modal box is up; the button and the two
      // output pointers are captured by value, so each retry still has them.
      AnswerWith(button, shownText, shownTitle);  // not shown yet
      return;
    }
    *shownText = box->text();
    *shownTitle = box->windowTitle();
    box->button(button)->click();
  });
}

TEST(SSHHostKeyDialog, ShowsTheKeyAndReturnsTheChoice) {
  TSSHHostKeyQuestion q;
  q.Host = "gate.example";
  q.Port = 2222;
  q.Fingerprint = "SHA256:abc";
  q.Text = "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: "
           "SHA256:abc.\r\nKey type: ssh-ed25519.\r\nAre you sure you want to continue connecting?";
  struct Case {
    QMessageBox::StandardButton button;
    bool accepted;
  };
  for (const Case& c : {Case{QMessageBox::Ok, true}, Case{QMessageBox::Cancel, false}}) {
    QString text, title;
    AnswerWith(c.button, &text, &title);
    EXPECT_EQ(AskSSHHostKey(q), c.accepted);
    // The expected text shows each CRLF pair of q.Text arriving as a single newline in the box.
    EXPECT_EQ(text.toStdString(),
              "The authenticity of server can not be verified.\nFingerprint for the key received from server: "
              "SHA256:abc.\nKey type: ssh-ed25519.\nAre you sure you want to continue connecting?");
    EXPECT_EQ(title.toStdString(), "SSH server gate.example:2222");
  }
}

}  // namespace
}  // namespace rowspill
