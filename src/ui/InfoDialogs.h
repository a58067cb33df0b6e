// The small read-only windows of the Help and Database menus.
#pragma once

#include <QString>

class QWidget;

namespace rowspill {

// "Database Information": "[Source DB]" and the source side's type and
// server version while connected (likewise a target side); "Copy" puts
// the text on the clipboard.
void ShowDBInfoDialog(QWidget* parent, const QString& sourceInfo, const QString& targetInfo);
// The text the dialog shows.
QString DBInfoText(const QString& sourceInfo, const QString& targetInfo);
// "Log": the in-memory debug log.
void ShowLogDialog(QWidget* parent);
void ShowAboutBox(QWidget* parent);

}  // namespace rowspill
