// The export views of the formats, one folder per format under ui/formats/
// and one list of them in FormatViews.cpp. A format's view builds its own
// controls into the format area of the destination pages, names the UI
// package that finds them, and makes the controller that moves them to and
// from the format's options. Everything else of a destination page (file
// or folder, encoding, the column map) is common and not the format's
// business.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/DataConvertController.h"

class QGroupBox;

namespace rowspill {

class TSourceOptions;

// The controller of a format's options (the model is the format's
// TFileExportOptions). The destination controllers tell it the file name
// and the source after they change.
class TFileExportController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TFileExportController"; }
  // The file the destination will write; empty on folder pages.
  virtual void FileNameChanged(const std::string& fileName) { FileName = fileName; }
  // The current source options (columns, sample, table name), or null.
  virtual void SourceChanged(TSourceOptions* source) { Source = source; }
  // The page closes: remember what the user chose, where the format does.
  virtual void PageClosed() {}

  std::string FileName;
  TSourceOptions* Source = nullptr;
};

struct TFormatView {
  // The destination types the view serves, without "Set" ("Txt", "Csv").
  std::vector<std::string> DestTypes;
  // Object names of its one-file and one-file-per-table pages.
  std::string PageClass;
  std::string SetPageClass;
  // Column map settings of the one-file page.
  bool HideIsNumeric = true;
  bool DestColumnReadOnly = false;
  // "View" opens the file with the desktop's program instead of the
  // built-in viewer.
  bool ViewWithDesktop = false;
  // The file type ("xlsx (excel 2007)") whose extension and filter the
  // one-file page proposes, for formats whose options name no default
  // extension; empty: the options' default extension.
  std::string FileType;
  // The one-file page's "File Type" list ("txt", "Xlsx (Excel 2007)"): the
  // file dialog and the file name's extension follow the chosen type.
  std::vector<std::string> FileTypes;
  // Builds the controls (with their object names) into the page's format
  // area. `destType` is the one the page serves ("Csv"); `setPage` tells the
  // folder page from the one-file page.
  std::function<void(QGroupBox* area, const std::string& destType, bool setPage)> BuildControls;
  std::function<std::unique_ptr<TUIPackage>()> NewPackage;
  std::function<std::unique_ptr<TFileExportController>(const std::string& destType, bool setPage)> NewController;
};

// Every registered view, in the list's order.
const std::vector<TFormatView>& FormatViews();
// The view of a destination type ("Csv", "CsvSet", "excel"); null when no
// view serves it.
const TFormatView* FindFormatView(const std::string& destType);
// The destination type without a trailing "Set".
std::string ItemDestType(const std::string& destType);

}  // namespace rowspill
