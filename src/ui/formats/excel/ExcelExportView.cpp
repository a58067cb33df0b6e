/*
 * Builds and drives the workbook controls of both destination pages. BuildExcelControls creates
 * named widgets, TExcelExportUIPackage::Bind finds them again by those names, and the one-file or
 * folder view fills the lists and wires the change events. Each controller creates its view over
 * the bound package, copies the view into its options with SaveOwn and back with LoadOwn.
 * TSheetRecordsRule, shared by both views, keeps Records Per Sheet within the limit of the file
 * kind. The one-file controller rebuilds the sheet list each time the destination file name
 * changes.
 */
#include "ui/formats/excel/ExcelExportView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "base/Errors.h"
#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"
#include "ui/formats/FormatControls.h"
#include "writers/formats/excel/ExcelExportOptions.h"
#include "writers/formats/excel/ExcelFileInfo.h"
#include "writers/formats/excel/ExcelFolderContainOptions.h"

namespace rowspill {
namespace {

namespace fs = std::filesystem;

// Index 0 is the xls kind and index 1 the xlsx kind; TExcelSetExportView::Extension relies on this
// order.
const char* const kExcelFileTypes[] = {"Xls (Excel)", "Xlsx (Excel 2007)"};

bool IsFile(const std::string& name) {
  std::error_code ec;
  // An empty name never counts as a file, and the error_code overload reports a bad path as false
  // instead of throwing.
  return !name.empty() && fs::is_regular_file(name, ec);
}

QSpinBox* RecordsBox(QWidget* parent) {
  auto* box = Named(new QSpinBox(parent), "edtRecordLimit");
  // The box starts at 65536 with range 1..INT_MAX; the limit of the chosen kind is applied later
  // by TSheetRecordsRule.
  box->setRange(1, INT_MAX);
  box->setValue(65536);
  box->setMinimumWidth(110);
  return box;
}

}  // namespace

void TExcelExportUIPackage::Bind(QWidget* form) {
  edtRecordLimit = Find<QSpinBox>(form, "edtRecordLimit");
  // Whether edtDataFolder is found tells the folder page from the one-file page, and each later
  // lookup passes that result, so only the controls of the current page are expected.
  const bool setPage = Find<TFileNameEdit>(form, "edtDataFolder", false) != nullptr;
  cbbSheetName = Find<QComboBox>(form, "cbbSheetName", !setPage);
  btnNewSheet = Find<QPushButton>(form, "btnNewSheet", !setPage);
  chkReplaceExistFile = Find<QCheckBox>(form, "chkReplaceExistFile", !setPage);
  cbbFileType = Find<QComboBox>(form, "cbbFileType", setPage);
  edtDataFolder = Find<TFileNameEdit>(form, "edtDataFolder", setPage);
}

// ---- rows per sheet ----

void TSheetRecordsRule::SetKind(const std::string& fileName) {
  // kind_ keeps the name so Enforce checks later values against the same kind.
  kind_ = fileName;
  SetValue(SheetRecordsFor(fileName));
}

bool TSheetRecordsRule::Enforce() {
  // busy_ stops re-entry: SetValue below changes the box, which can fire its valueChanged handler
  // and reach Enforce again while the message is open.
  if (busy_) return true;
  // A message means the current value does not fit the kind; no message leaves the value
  // untouched.
  std::optional<std::string> message = CheckSheetRecords(kind_, Value());
  if (!message) return true;
  busy_ = true;
  InfoMessage(box_->window(), Q(*message));
  SetValue(SheetRecordsFor(kind_));
  busy_ = false;
  return false;
}

int64_t TSheetRecordsRule::Value() const { return box_->value(); }

void TSheetRecordsRule::SetValue(int64_t value) {
  // The value is clamped to 1..INT_MAX before the narrowing cast, e.g. 0 becomes 1 and 5000000000
  // becomes INT_MAX, so the int conversion cannot overflow.
  box_->setValue(static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, 1), INT_MAX)));
}

// ---- one file ----

TExcelExportView::TExcelExportView(TExcelExportUIPackage& package)
    : Package(package), Records(package.edtRecordLimit) {
  Package.cbbSheetName->setEditable(true);
  // The box stays disabled until SetFileName finds an existing file.
  Package.chkReplaceExistFile->setEnabled(false);
  RegisterEvent(Package.cbbSheetName, "OnChange", &QComboBox::currentTextChanged);
  RegisterEvent(Package.chkReplaceExistFile, "OnClick", &QCheckBox::toggled);
  // Enforce runs first, so an oversized entry is shrunk before the change is reported.
  RegisterEvent(Package.edtRecordLimit, "OnChange", &QSpinBox::valueChanged, [this] {
    Records.Enforce();
    Changed(Package.edtRecordLimit);
  });
  // The button is the context object, so this connection ends when the button is destroyed.
  QObject::connect(Package.btnNewSheet, &QPushButton::clicked, Package.btnNewSheet, [this] { AskNewSheet(); });
}

bool TExcelExportView::Validate() {
  // SheetName trims, so a name made only of spaces also fails.
  if (!SheetName().empty()) return true;
  InfoMessage(Package.cbbSheetName->window(), "choice or input sheet name");
  Package.cbbSheetName->setFocus();
  return false;
}

std::string TExcelExportView::SheetName() const { return S(Package.cbbSheetName->currentText().trimmed()); }

void TExcelExportView::AddSheetName(const std::string& name) {
  if (name.empty()) return;
  // MatchFixedString compares without case, so "data" selects an existing "Data" instead of adding
  // a second entry.
  int i = Package.cbbSheetName->findText(Q(name), Qt::MatchFixedString);
  if (i < 0) {
    Package.cbbSheetName->addItem(Q(name));
    i = Package.cbbSheetName->count() - 1;
  }
  Package.cbbSheetName->setCurrentIndex(i);
}

void TExcelExportView::AskNewSheet() {
  bool ok = false;
  QString name = QInputDialog::getText(Package.btnNewSheet->window(), "New Sheet", "Sheet Name", QLineEdit::Normal,
                                       QString(), &ok);
  // A cancelled dialog leaves ok false; a blank name is dropped by AddSheetName.
  if (ok) AddSheetName(S(name.trimmed()));
}

void TExcelExportView::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  // Existence decides both the replace box and whether sheets are read; for a new file the box is
  // unchecked and disabled.
  const bool exists = IsFile(fileName);
  Records.SetKind(fileName);
  Package.chkReplaceExistFile->setEnabled(exists);
  if (!exists) Package.chkReplaceExistFile->setChecked(false);
  // The current choice is read before clear() so it can be put back once the list is rebuilt.
  const std::string chosen = SheetName();
  Package.cbbSheetName->clear();
  if (exists) {
    try {
      for (const TSheetInfo& sheet : ReadExcelSheets(fileName))
        if (sheet.UsedRows > 0) Package.cbbSheetName->addItem(Q(sheet.Name));
    } catch (const EConvertError& e) {
      // Typing goes through every prefix of a name: say it once per file.
      if (reportedFile_ != fileName) {
        reportedFile_ = fileName;
        ErrorMessage(Package.cbbSheetName->window(), Q(e.what()));
      }
    }
  }
  // The earlier choice survives the rebuild, or "Data" when there was none; e.g. with "Sales"
  // chosen and a new file holding sheets A and B, the list becomes A, B, Sales with Sales
  // selected.
  AddSheetName(chosen.empty() ? "Data" : chosen);
}

// The reference dynamic_cast throws std::bad_cast when Model is not TExcelExportOptions.
TExcelExportOptions& TExcelExportController::Options() const { return dynamic_cast<TExcelExportOptions&>(*Model); }

void TExcelExportController::CreateView() {
  View = std::make_unique<TExcelExportView>(
      CastPart<TExcelExportUIPackage>(Package, "TPartUIPackage", "TExcelExportUIPackage"));
  // The view is filled from the file name already known, then saved so the options match what the
  // controls show.
  ExcelView().SetFileName(FileName);
  if (Model) SaveOwn();
}

void TExcelExportController::SaveOwn() {
  TExcelExportOptions& o = Options();
  o.SheetName = ExcelView().SheetName();
  o.RecordLimit = ExcelView().Records.Value();
  // A disabled box counts as unchecked, so replacement is recorded only for a file that exists.
  o.ReplaceExistFile = ExcelView().Package.chkReplaceExistFile->isEnabled() &&
                       ExcelView().Package.chkReplaceExistFile->isChecked();
  // Set unconditionally; no control on the page chooses it.
  o.SaveType = "Replace";
}

void TExcelExportController::LoadOwn() {
  // The guard lasts until the function returns, so it covers every control change below.
  TEventsDisabled off(View.get());
  TExcelExportOptions& o = Options();
  ExcelView().AddSheetName(o.SheetName);
  // A stored limit of zero or less keeps the kind's default; Enforce then shrinks a stored value
  // the kind cannot hold.
  if (o.RecordLimit > 0) ExcelView().Records.SetValue(o.RecordLimit);
  ExcelView().Records.Enforce();
  // A stored true is kept only while the box is enabled, i.e. while the chosen file exists.
  ExcelView().Package.chkReplaceExistFile->setChecked(o.ReplaceExistFile &&
                                                      ExcelView().Package.chkReplaceExistFile->isEnabled());
}

void TExcelExportController::FileNameChanged(const std::string& fileName) {
  // Compared before the base class stores the new name, which would make them equal.
  const bool changed = fileName != FileName;
  TFileExportController::FileNameChanged(fileName);
  // Without a view only the name is kept, and CreateView applies it later; an unchanged name skips
  // clearing and rereading the sheet list.
  if (!View || !changed) return;
  {
    TEventsDisabled off(View.get());
    ExcelView().SetFileName(fileName);
  }
  // The rebuilt sheet list and limits are copied into the options once the guard has ended.
  if (Model) SaveOwn();
}

// ---- one workbook per table ----

TExcelSetExportView::TExcelSetExportView(TExcelExportUIPackage& package)
    : Package(package), Records(package.edtRecordLimit) {
  // Filled in kExcelFileTypes order, so index 1 is xlsx.
  for (const char* type : kExcelFileTypes) Package.cbbFileType->addItem(type);
  Package.cbbFileType->setCurrentIndex(0);
  // A name that carries only the extension is enough to pick the kind for the rule.
  Records.SetKind("x." + Extension());
  RegisterEvent(Package.cbbFileType, "OnChange", &QComboBox::currentIndexChanged, [this] {
    // Changing the kind resets the rows to that kind's default.
    Records.SetKind("x." + Extension());
    Changed(Package.cbbFileType);
  });
  RegisterEvent(Package.edtRecordLimit, "OnChange", &QSpinBox::valueChanged, [this] {
    Records.Enforce();
    Changed(Package.edtRecordLimit);
  });
}

std::string TExcelSetExportView::Extension() const {
  // Any index other than 1, -1 included, gives xls.
  return Package.cbbFileType->currentIndex() == 1 ? "xlsx" : "xls";
}

bool TExcelSetExportView::Validate() {
  const std::string folder = S(Package.edtDataFolder->Text().trimmed());
  std::string message;
  std::error_code ec;
  if (folder.empty())
    message = "Please choice data file folder.";
  else if (!fs::is_directory(folder, ec))
    message = "Directory \"" + folder + "\" not exists.";
  // The rows check runs only once the folder passes, so at most one message shows.
  if (message.empty()) return Records.Enforce();
  InfoMessage(Package.edtDataFolder->window(), Q(message));
  // Focus goes to the line edit inside the file-name control.
  Package.edtDataFolder->Edit()->setFocus();
  return false;
}

TExcelFolderContainOptions& TExcelSetExportController::Options() const {
  return dynamic_cast<TExcelFolderContainOptions&>(*Model);
}

void TExcelSetExportController::CreateView() {
  View = std::make_unique<TExcelSetExportView>(
      CastPart<TExcelExportUIPackage>(Package, "TPartUIPackage", "TExcelExportUIPackage"));
  // The folder edit reports to the folder controller; the set's options
  // carry the folder, so its edits are ours too.
  RegisterFolderEdit();
  if (Model) SaveOwn();
}

void TExcelSetExportController::RegisterFolderEdit() {
  auto& p = SetView().Package;
  SetView().RegisterEvent(p.edtDataFolder->Edit(), "OnChange", &QLineEdit::textChanged);
}

void TExcelSetExportController::SaveOwn() {
  TExcelFolderContainOptions& o = Options();
  o.DestFolder = S(SetView().Package.edtDataFolder->Text());
  // The list text is stored, and LoadOwn matches it exactly; a stored text that is not in the list
  // falls back to index 0.
  o.FileType = S(SetView().Package.cbbFileType->currentText());
  o.RecordLimit = SetView().Records.Value();
}

void TExcelSetExportController::LoadOwn() {
  TEventsDisabled off(View.get());
  TExcelFolderContainOptions& o = Options();
  auto& p = SetView().Package;
  // An empty stored folder leaves the edit's text as it is.
  if (!o.DestFolder.empty()) p.edtDataFolder->SetText(Q(o.DestFolder));
  if (!SelectListText(p.cbbFileType, o.FileType)) p.cbbFileType->setCurrentIndex(0);
  // The kind is set before the stored limit because SetKind resets the value to the kind's
  // default.
  SetView().Records.SetKind("x." + SetView().Extension());
  if (o.RecordLimit > 0) SetView().Records.SetValue(o.RecordLimit);
  SetView().Records.Enforce();
}

// ---- page controls ----

namespace {

void BuildExcelControls(QGroupBox* area, const std::string&, bool setPage) {
  // Each widget gets the object name Bind looks for; the destination type is not used.
  auto* grid = new QGridLayout(area);
  if (setPage) {
    grid->addWidget(new QLabel("File Type", area), 0, 0);
    auto* type = Named(new QComboBox(area), "cbbFileType");
    type->setMinimumWidth(160);
    grid->addWidget(type, 0, 1);
    grid->addWidget(new QLabel("Records Per Sheet", area), 0, 2);
    grid->addWidget(RecordsBox(area), 0, 3);
    // The stretch column after the last control keeps the controls packed to the left.
    grid->setColumnStretch(4, 1);
  } else {
    grid->addWidget(new QLabel("Sheet Name", area), 0, 0);
    auto* sheet = Named(new QComboBox(area), "cbbSheetName");
    sheet->setMinimumWidth(180);
    grid->addWidget(sheet, 0, 1);
    auto* newSheet = Named(new QPushButton("New Sheet", area), "btnNewSheet");
    newSheet->setAutoDefault(false);
    grid->addWidget(newSheet, 0, 2);
    grid->addWidget(new QLabel("Records Per Sheet", area), 0, 3);
    grid->addWidget(RecordsBox(area), 0, 4);
    // The check box spans columns 0 to 2 of the second row.
    grid->addWidget(Named(new QCheckBox("Replace Existing File", area), "chkReplaceExistFile"), 1, 0, 1, 3);
    grid->setColumnStretch(5, 1);
  }
  // A workbook has no text encoding.
  if (auto* encoding = area->window()->findChild<QComboBox*>("cbbEncoding")) encoding->setEnabled(false);
}

}  // namespace

TFormatView ExcelFormatView() {
  TFormatView v;
  // Only "Excel" is listed; FindFormatView strips "Set", so "ExcelSet" also lands here.
  v.DestTypes = {"Excel"};
  v.PageClass = "TSaveExcelDlg";
  v.SetPageClass = "TSaveExcelSetDlg";
  v.HideIsNumeric = true;
  v.ViewWithDesktop = true;
  v.FileType = "xlsx (excel 2007)";
  // The same two entries the folder page's file type list shows.
  v.FileTypes.assign(std::begin(kExcelFileTypes), std::end(kExcelFileTypes));
  v.BuildControls = BuildExcelControls;
  v.NewPackage = [] { return std::make_unique<TExcelExportUIPackage>(); };
  v.NewController = [](const std::string&, bool setPage) -> std::unique_ptr<TFileExportController> {
    // The folder page gets the set controller; the destination type is ignored.
    if (setPage) return std::make_unique<TExcelSetExportController>();
    return std::make_unique<TExcelExportController>();
  };
  return v;
}

}  // namespace rowspill
