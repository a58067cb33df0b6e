/*
 * Implements the shared helpers: filter and file-name conversion, the wait cursor, and the message
 * functions. Each message function hands its kind, title and text to the installed handler when
 * one is set, and otherwise opens a modal QMessageBox.
 */
#include "ui/UiTools.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace rowspill {

namespace {

TMessageHandler& Handler() {
  // A function-local static, created on first use and empty until SetMessageHandler installs a
  // handler.
  static TMessageHandler handler;
  return handler;
}

QString TitleOr(const QString& title) { return title.isEmpty() ? QApplication::applicationDisplayName() : title; }

}  // namespace

QString QtFileFilter(const std::string& vclFilter) {
  const QStringList parts = Q(vclFilter).split('|');
  QStringList out;
  // Reads description/pattern pairs two at a time, and a trailing description with no pattern is
  // dropped: "Text|*.txt" gives "Text (*.txt)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    const QString pattern = parts[i + 1].trimmed();
    // Qt reads the patterns from the last parentheses of the description.
    if (!desc.endsWith("(" + pattern + ")")) desc += " (" + pattern + ")";
    out << desc;
  }
  return out.join(";;");
}

QString WithDefaultExt(const QString& fileName, const std::string& ext) {
  // Returned unchanged when the name is empty, ext is empty, or the name already has any suffix:
  // "out" with "csv" gives "out.csv", while "out.txt" stays as it is.
  if (fileName.isEmpty() || ext.empty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
  return fileName + "." + Q(ext);
}

TBusyCursor::TBusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

void SetMessageHandler(TMessageHandler handler) { Handler() = std::move(handler); }

void InfoMessage(QWidget* parent, const QString& text, const QString& title) {
  if (Handler()) {
    Handler()("info", TitleOr(title), text);
    return;
  }
  QMessageBox::information(parent, TitleOr(title), text);
}

void ErrorMessage(QWidget* parent, const QString& text, const QString& title) {
  if (Handler()) {
    // Unlike the other messages, errors pass the title unchanged, so an empty title stays empty.
    Handler()("error", title, text);
    return;
  }
  QMessageBox::critical(parent, title, text);
}

bool ConfirmMessage(QWidget* parent, const QString& text) {
  if (Handler()) return Handler()("confirm", TitleOr(QString()), text);
  return QMessageBox::question(parent, TitleOr(QString()), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

bool WarningConfirm(QWidget* parent, const QString& text) {
  if (Handler()) return Handler()("warning", TitleOr(QString()), text);
  // No is the default button, so pressing Enter declines.
  return QMessageBox::warning(parent, TitleOr(QString()), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void ComingSoonMessage(QWidget* parent, const QString& feature) {
  InfoMessage(parent, feature + " is coming in a later version of Rowspill.", feature);
}

}  // namespace rowspill
