// Small helpers the format views share when they build and fill their
// controls: naming a new control, choosing a list entry by its text, and
// the destination names of the columns the column map includes.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "ui/wizard/DataConvertView.h"

class QComboBox;
class QTableWidget;
class QWidget;

namespace rowspill {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Selects the entry with exactly this text; false (and nothing selected)
// when the list does not hold it.
bool SelectListText(QComboBox* list, const std::string& text);

// The "Destination Column" of every row whose "Include" box is checked, in
// grid order; empty when there is no grid.
std::vector<std::string> IncludedDestColumns(const QTableWidget* fields);

}  // namespace rowspill
