// "Select Convert Type": the output format of a new export. One dialog
// lives as long as the main window, so the format chosen last is the one
// offered next time.
#pragma once

#include <QDialog>

#include <string>

class QButtonGroup;

namespace rowspill {

// "TXT" -> "Txt", "CSV" -> "Csv", ... "Html" -> "Html"; raises
// "Wrong Export File Type: <item>" for any other item.
std::string DestTypeOfFormatItem(const std::string& item);

class TSelectDestFileTypeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSelectDestFileTypeDlg(QWidget* parent = nullptr);
  // The chosen item's destination type.
  std::string DestType() const;
  QString ChosenItem() const;
  void Choose(const QString& item);

 private:
  QButtonGroup* format_;
};

}  // namespace rowspill
