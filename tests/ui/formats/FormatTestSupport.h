// What the format view tests share: a destination page's format area built
// and bound on its own (no wizard, no server). The wizard runs use the
// wizard fixture (WizardTestSupport.h).
#pragma once

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "WizardTestSupport.h"
#include "model/SessionFiles.h"
#include "support/TempDir.h"
#include "ui/formats/FormatViews.h"
#include "ui/wizard/ConvertWizard.h"
#include "writers/FileExportOptions.h"

class QTableWidget;

namespace rowspill {
class TDBObjectFactory;
}

namespace rowspill::test {

// One page with the common controls a format view relies on (the file or
// folder edit and the column map) and the format's own controls, bound
// to its controller over `model`.
class FormatPage {
 public:
  FormatPage(const std::string& destType, bool setPage, TDataConvertModel& model);
  ~FormatPage();
  template <typename T>
  T* Get(const char* name) const {
    return Form->findChild<T*>(QString::fromLatin1(name));
  }
  // Adds a column-map row: include box, source and destination name.
  void AddColumn(const std::string& name, bool included = true);
  std::unique_ptr<QWidget> Form;
  QGroupBox* Area = nullptr;
  QTableWidget* Fields = nullptr;
  std::unique_ptr<TUIPackage> Package;
  std::unique_ptr<TFileExportController> Controller;
};

// The widget (or a part of it, such as an editable list's line) has the
// keyboard focus.
bool HasFocus(const QWidget* widget);

}  // namespace rowspill::test
