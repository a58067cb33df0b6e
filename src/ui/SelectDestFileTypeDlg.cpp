/*
 * Offers the export formats as one row of radio buttons and maps the chosen caption to a
 * destination type name. The captions in kItems are both the button texts and the keys that
 * DestTypeOfFormatItem looks up, so a new format needs an entry in both tables.
 */
#include "ui/SelectDestFileTypeDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/Errors.h"
#include "ui/UiTools.h"

namespace rowspill {

namespace {
// The order sets the column order and the default: the first entry, SQL, is checked on
// construction.
const char* const kItems[] = {"SQL", "TXT", "CSV", "TSV", "Excel", "XML", "JSON", "Html"};
}

std::string DestTypeOfFormatItem(const std::string& item) {
  static const std::pair<const char*, const char*> map[] = {{"TXT", "Txt"}, {"CSV", "Csv"},     {"TSV", "Tsv"},
                                                            {"Excel", "Excel"}, {"SQL", "Sql"}, {"XML", "Xml"},
                                                            {"JSON", "Json"}, {"Html", "Html"}};
  // A linear search over eight pairs: "CSV" returns "Csv", while "csv" matches nothing and throws.
  for (const auto& [from, to] : map)
    if (item == from) return to;
  throw EConvertError("Wrong Export File Type: " + item);
}

TSelectDestFileTypeDlg::TSelectDestFileTypeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectDestFileTypeDlg");
  setWindowTitle("Select Convert Type");
  auto* label = new QLabel("Target Type", this);
  auto* group = new QGroupBox("Format", this);
  group->setObjectName("rgFormat");
  auto* grid = new QGridLayout(group);
  format_ = new QButtonGroup(this);
  int column = 0;
  for (const char* item : kItems) {
    auto* radio = new QRadioButton(item, group);
    radio->setObjectName(QString("rb") + item);
    format_->addButton(radio);
    grid->addWidget(radio, 0, column++);
  }
  format_->buttons().first()->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* top = new QVBoxLayout(this);
  top->addWidget(label);
  top->addWidget(group);
  top->addWidget(buttons);
}

QString TSelectDestFileTypeDlg::ChosenItem() const {
  QAbstractButton* b = format_->checkedButton();
  // Empty when no button is checked, and DestTypeOfFormatItem then throws for it.
  return b ? b->text() : QString();
}

std::string TSelectDestFileTypeDlg::DestType() const { return DestTypeOfFormatItem(S(ChosenItem())); }

void TSelectDestFileTypeDlg::Choose(const QString& item) {
  // Matches the caption exactly; an unknown item leaves the current choice unchanged.
  for (QAbstractButton* b : format_->buttons())
    if (b->text() == item) b->setChecked(true);
}

}  // namespace rowspill
