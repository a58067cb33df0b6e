/*
 * Helpers the format views share: selecting a combo box entry by its exact text, and collecting
 * the destination names of the column map rows whose Include box is checked.
 */
#include "ui/formats/FormatControls.h"

#include <QComboBox>
#include <QTableWidget>

#include "ui/wizard/MapControllers.h"

namespace rowspill {

bool SelectListText(QComboBox* list, const std::string& text) {
  int i = list->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // findText gives -1 for a missing text, and index -1 clears the selection, so a miss leaves
  // nothing selected.
  list->setCurrentIndex(i);
  return i >= 0;
}

std::vector<std::string> IncludedDestColumns(const QTableWidget* fields) {
  std::vector<std::string> names;
  if (!fields) return names;
  for (int r = 0; r < fields->rowCount(); ++r) {
    const QTableWidgetItem* include = fields->item(r, TFileColumnMapView::colInclude);
    const QTableWidgetItem* dest = fields->item(r, TFileColumnMapView::colDest);
    if (include && dest && include->checkState() == Qt::Checked) names.push_back(dest->text().toStdString());
  }
  return names;
}

}  // namespace rowspill
