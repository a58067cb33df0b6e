/*
 * Builds and drives the JSON controls: a layout list on both pages and, on the one-file page only,
 * an array name field. The view fills the list from kJsonFormats and shows the name only for the
 * first layout. The controller saves the layout text and trimmed name into TJsonExportOptions,
 * loads them back, and proposes the source table as the array name when a new table is picked.
 */
#include "ui/formats/json/JsonExportView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "model/SourceOptions.h"
#include "ui/UiTools.h"
#include "ui/formats/FormatControls.h"
#include "writers/formats/json/JsonExportOptions.h"

namespace rowspill {

void TJsonExportUIPackage::Bind(QWidget* form) {
  cbbJsonFormat = Find<QComboBox>(form, "cbbJsonFormat");
  // The array name controls may be absent, since the folder page does not build them.
  lblArrayName = Find<QLabel>(form, "lblArrayName", false);
  edtArrayName = Find<QLineEdit>(form, "edtArrayName", false);
}

TJsonExportView::TJsonExportView(TJsonExportUIPackage& package) : Package(package) {
  // The list follows kJsonFormats, whose first entry is the one that shows the array name.
  for (const char* layout : kJsonFormats) Package.cbbJsonFormat->addItem(layout);
  Package.cbbJsonFormat->setCurrentIndex(0);
  RegisterEvent(Package.cbbJsonFormat, "OnChange", &QComboBox::currentIndexChanged, [this] {
    ShowArrayName();
    Changed(Package.cbbJsonFormat);
  });
  if (Package.edtArrayName) RegisterEvent(Package.edtArrayName, "OnChange", &QLineEdit::textChanged);
  // Called once so the initial visibility matches the selected layout.
  ShowArrayName();
}

void TJsonExportView::ShowArrayName() {
  if (!Package.edtArrayName) return;
  // The shown text is compared, so an extra layout added by LoadOwn hides the name unless it
  // equals kJsonFormats[0].
  const bool named = Package.cbbJsonFormat->currentText() == kJsonFormats[0];
  Package.edtArrayName->setVisible(named);
  if (Package.lblArrayName) Package.lblArrayName->setVisible(named);
}

bool TJsonExportView::Validate() {
  // Index -1 means nothing is selected.
  if (Package.cbbJsonFormat->currentIndex() >= 0) return true;
  InfoMessage(Package.cbbJsonFormat->window(), "Choice JSON Format");
  Package.cbbJsonFormat->setFocus();
  return false;
}

TJsonExportOptions& TJsonExportController::Options() const { return dynamic_cast<TJsonExportOptions&>(*Model); }

void TJsonExportController::CreateView() {
  View = std::make_unique<TJsonExportView>(
      CastPart<TJsonExportUIPackage>(Package, "TPartUIPackage", "TJsonExportUIPackage"));
  if (Model) SaveOwn();
}

void TJsonExportController::SaveOwn() {
  TJsonExportOptions& o = Options();
  auto& p = JsonView().Package;
  o.JsonFormat = S(p.cbbJsonFormat->currentText());
  if (p.edtArrayName) o.ArrayName = S(p.edtArrayName->text().trimmed());
}

void TJsonExportController::LoadOwn() {
  TEventsDisabled off(View.get());
  TJsonExportOptions& o = Options();
  auto& p = JsonView().Package;
  // A layout word from a hand-written session stays what it was.
  if (o.JsonFormat.empty()) {
    p.cbbJsonFormat->setCurrentIndex(0);
  } else if (!SelectListText(p.cbbJsonFormat, o.JsonFormat)) {
    // A stored layout missing from the list is appended as an extra entry and selected, so saving
    // writes the same text back.
    p.cbbJsonFormat->addItem(Q(o.JsonFormat));
    p.cbbJsonFormat->setCurrentIndex(p.cbbJsonFormat->count() - 1);
  }
  if (p.edtArrayName) p.edtArrayName->setText(Q(o.ArrayName));
  // The controls were set with events off, so visibility is updated here directly.
  JsonView().ShowArrayName();
}

void TJsonExportController::SourceChanged(TSourceOptions* source) {
  TFileExportController::SourceChanged(source);
  auto& p = JsonView().Package;
  // Only a newly picked table names the array, so a loaded session keeps
  // its own name.
  if (!source || !p.edtArrayName || source->ItemTableName.empty() || source->ItemTableName == table_) return;
  // first means no table was seen yet but the field already holds a name, as after loading a
  // session; e.g. loaded "items", then "Orders" picked: table_ becomes Orders and the field keeps
  // items, while a later pick of "Customers" replaces it.
  const bool first = table_.empty() && !p.edtArrayName->text().isEmpty();
  table_ = source->ItemTableName;
  if (first) return;
  {
    TEventsDisabled off(View.get());
    p.edtArrayName->setText(Q(table_));
  }
  // Saved directly because the text was set with events off.
  SaveOwn();
}

namespace {

void BuildJsonControls(QGroupBox* area, const std::string&, bool setPage) {
  auto* grid = new QGridLayout(area);
  grid->addWidget(new QLabel("JSON Format", area), 0, 0);
  auto* layout = Named(new QComboBox(area), "cbbJsonFormat");
  layout->setMinimumWidth(190);
  grid->addWidget(layout, 0, 1);
  if (!setPage) {
    // Named so Bind can find the label and ShowArrayName can hide it.
    grid->addWidget(Named(new QLabel("Array Name", area), "lblArrayName"), 0, 2);
    auto* name = Named(new QLineEdit(area), "edtArrayName");
    name->setMinimumWidth(160);
    grid->addWidget(name, 0, 3);
  }
  grid->setColumnStretch(4, 1);
}

}  // namespace

TFormatView JsonFormatView() {
  TFormatView v;
  v.DestTypes = {"Json"};
  v.PageClass = "TSaveJsonDlg";
  v.FileTypes = {"json"};
  v.SetPageClass = "TSaveJsonSetDlg";
  v.HideIsNumeric = true;
  v.DestColumnReadOnly = true;
  v.BuildControls = BuildJsonControls;
  v.NewPackage = [] { return std::make_unique<TJsonExportUIPackage>(); };
  v.NewController = [](const std::string&, bool) { return std::make_unique<TJsonExportController>(); };
  return v;
}

}  // namespace rowspill
