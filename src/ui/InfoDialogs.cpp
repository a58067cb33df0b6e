/*
 * Builds the modal read-only windows of the Help and Database menus: database information, the
 * in-memory log and the about box. The first two share a fixed-pitch read-only text box and size
 * themselves from its font, at 80x16 and 110x30 character cells.
 */
#include "ui/InfoDialogs.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "services/Log.h"
#include "ui/MdiPager.h"
#include "ui/UiTools.h"

namespace rowspill {

namespace {

// The system's fixed-width font keeps column-aligned text in its columns.
QPlainTextEdit* ReadOnlyText(QWidget* parent) {
  auto* text = new QPlainTextEdit(parent);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return text;
}

}  // namespace

QString DBInfoText(const QString& sourceInfo, const QString& targetInfo) {
  QString text;
  // Each non-empty side adds a header line, its text with CRLF turned into LF, and a blank line;
  // when both are empty the result is an empty string. For example, source "A\r\nB" gives "[Source
  // DB]\nA\nB\n\n".
  if (!sourceInfo.isEmpty()) text += "[Source DB]\n" + QString(sourceInfo).replace("\r\n", "\n") + "\n\n";
  if (!targetInfo.isEmpty()) text += "[Target DB]\n" + QString(targetInfo).replace("\r\n", "\n") + "\n\n";
  return text;
}

void ShowDBInfoDialog(QWidget* parent, const QString& sourceInfo, const QString& targetInfo) {
  QDialog dialog(parent);
  dialog.setObjectName("DBInfoDlg");
  dialog.setWindowTitle("Database Information");
  auto* tabs = new QTabWidget(&dialog);
  auto* text = ReadOnlyText(tabs);
  text->setObjectName("mmoInfo");
  tabs->addTab(text, " Info");
  text->setPlainText(DBInfoText(sourceInfo, targetInfo));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QPushButton* copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
  // The handler reads the text box at click time, so it copies what is shown.
  QObject::connect(copy, &QPushButton::clicked, text,
                   [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
  // Close has the rejected role, so it ends the dialog the same way Escape does.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* top = new QVBoxLayout(&dialog);
  top->addWidget(tabs);
  top->addWidget(buttons);
  dialog.resize(text->fontMetrics().horizontalAdvance('x') * 80, text->fontMetrics().height() * 16);
  dialog.exec();
}

void ShowLogDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("LogDlg");
  dialog.setWindowTitle("Log");
  auto* text = ReadOnlyText(&dialog);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A snapshot of the debug log taken when the dialog opens; it does not update while the dialog
  // is up.
  text->setPlainText(Q(TDebugHelper::GetText()).replace("\r\n", "\n"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* top = new QVBoxLayout(&dialog);
  top->addWidget(text);
  top->addWidget(buttons);
  dialog.resize(text->fontMetrics().horizontalAdvance('x') * 110, text->fontMetrics().height() * 30);
  // Scrolls to the end so that the newest entries are in view.
  text->moveCursor(QTextCursor::End);
  dialog.exec();
}

void ShowAboutBox(QWidget* parent) {
  // The support address is inserted into the rich-text HTML of the box.
  QMessageBox::about(parent, "About Rowspill",
                     "<h3>Rowspill</h3><p>Exports Microsoft SQL Server data to text, CSV, TSV, Excel, XML, JSON, "
                     "HTML and SQL files.</p><p>Support: " +
                         QString(SupportAddress) + "</p>");
}

}  // namespace rowspill
