/*
 * Asks in a modal box, titled with the host and port, whether to accept an SSH server's host key;
 * the question's CRLF line ends are turned into plain newlines first.
 */
#include "ui/HostKeyDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace rowspill {

bool AskSSHHostKey(const TSSHHostKeyQuestion& question) {
  QString text = QString::fromStdString(question.Text);
  text.replace("\r\n", "\n");
  const QString title = QString::fromStdString("SSH server " + question.Host + ":" + std::to_string(question.Port));
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                  QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Cancel);
  box.setObjectName("SSHHostKeyQuestion");
  return box.exec() == QMessageBox::Ok;
}

}  // namespace rowspill
