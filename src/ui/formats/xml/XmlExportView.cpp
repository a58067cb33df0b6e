/*
 * Lays out and drives the XML export controls: a node type list and, on the one-file page only,
 * root and record name fields. BuildXmlControls omits the name fields on the folder page, and Bind
 * then leaves them null, which every later method checks. TXmlExportController copies the controls
 * into TXmlExportOptions and back. When the source table changes, it proposes new names derived by
 * TXmlExportOptions::SetTableName.
 */
#include "ui/formats/xml/XmlExportView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "model/SourceOptions.h"
#include "ui/UiTools.h"
#include "ui/formats/FormatControls.h"
#include "writers/formats/xml/XmlExportOptions.h"

namespace rowspill {

void TXmlExportUIPackage::Bind(QWidget* form) {
  cbbNodeType = Find<QComboBox>(form, "cbbNodeType");
  // Looked up with false because BuildXmlControls leaves these fields out on the folder page, so
  // they may stay null.
  edtRootName = Find<QLineEdit>(form, "edtRootName", false);
  edtRecordName = Find<QLineEdit>(form, "edtRecordName", false);
}

TXmlExportView::TXmlExportView(TXmlExportUIPackage& package) : Package(package) {
  // The list is filled once and starts on the first node type.
  for (const char* type : kXmlNodeTypes) Package.cbbNodeType->addItem(type);
  Package.cbbNodeType->setCurrentIndex(0);
  RegisterEvent(Package.cbbNodeType, "OnChange", &QComboBox::currentIndexChanged);
  if (Package.edtRootName) RegisterEvent(Package.edtRootName, "OnChange", &QLineEdit::textChanged);
  if (Package.edtRecordName) RegisterEvent(Package.edtRecordName, "OnChange", &QLineEdit::textChanged);
}

// The checks stop at the first failure, which gets the message and the focus. A name made only of
// blanks counts as empty.
bool TXmlExportView::Validate() {
  QWidget* wrong = nullptr;
  const char* message = nullptr;
  // The index is negative only when the list is empty or has no selection.
  if (Package.cbbNodeType->currentIndex() < 0) {
    wrong = Package.cbbNodeType;
    message = "Choice Node Type";
  } else if (Package.edtRootName && Package.edtRootName->text().trimmed().isEmpty()) {
    wrong = Package.edtRootName;
    message = "Input Root Name";
  } else if (Package.edtRecordName && Package.edtRecordName->text().trimmed().isEmpty()) {
    wrong = Package.edtRecordName;
    message = "Input Record Name";
  }
  if (!wrong) return true;
  InfoMessage(wrong->window(), message);
  wrong->setFocus();
  return false;
}

TXmlExportOptions& TXmlExportController::Options() const { return dynamic_cast<TXmlExportOptions&>(*Model); }

void TXmlExportController::CreateView() {
  View = std::make_unique<TXmlExportView>(CastPart<TXmlExportUIPackage>(Package, "TPartUIPackage", "TXmlExportUIPackage"));
  // Writes the starting controls into a new session's options.
  if (Model) SaveOwn();
}

void TXmlExportController::SaveOwn() {
  TXmlExportOptions& o = Options();
  auto& p = XmlView().Package;
  // Names are stored trimmed, matching the trimmed test in Validate.
  o.FieldNodeType = S(p.cbbNodeType->currentText());
  // The folder page leaves the names to each table.
  if (p.edtRootName) o.RootName = S(p.edtRootName->text().trimmed());
  if (p.edtRecordName) o.RecordName = S(p.edtRecordName->text().trimmed());
}

void TXmlExportController::LoadOwn() {
  // The controls are set while off is alive, as in LoadOwn of the other views.
  TEventsDisabled off(View.get());
  TXmlExportOptions& o = Options();
  auto& p = XmlView().Package;
  if (p.edtRootName) p.edtRootName->setText(Q(o.RootName));
  if (p.edtRecordName) p.edtRecordName->setText(Q(o.RecordName));
  // An empty node type selects the first type silently; only an unknown one gets a message.
  if (o.FieldNodeType.empty()) {
    p.cbbNodeType->setCurrentIndex(0);
  } else if (!SelectListText(p.cbbNodeType, o.FieldNodeType)) {
    // Say so and go on with the first type: the rest of the session is fine.
    p.cbbNodeType->setCurrentIndex(0);
    InfoMessage(p.cbbNodeType->window(), Q("Can not set Node Type to \"" + o.FieldNodeType + "\"."));
  }
}

void TXmlExportController::SourceChanged(TSourceOptions* source) {
  // The base handling runs first for every source, even one that changes no names.
  TFileExportController::SourceChanged(source);
  auto& p = XmlView().Package;
  // Only a newly picked table proposes names, so a loaded session keeps
  // the ones it was saved with.
  if (!source || !p.edtRootName || source->ItemTableName.empty() || source->ItemTableName == table_) return;
  // A session loaded before any table was seen has table_ empty and a root name filled. If a
  // loaded root "Orders" is followed by the table being reported, the table is recorded and the
  // loaded names stay. A new view with an empty root name, or any later change of table, gets
  // proposed names.
  const bool first = table_.empty() && !p.edtRootName->text().isEmpty();
  table_ = source->ItemTableName;
  if (first) return;
  // A scratch options object derives the names from the table, and only its RootName and
  // RecordName are used.
  TXmlExportOptions names;
  names.SetTableName(table_);
  {
    // Both setText calls run with events off inside this block; SaveOwn then copies both names
    // into the options in one step.
    TEventsDisabled off(View.get());
    p.edtRootName->setText(Q(names.RootName));
    p.edtRecordName->setText(Q(names.RecordName));
  }
  SaveOwn();
}

namespace {

// When setPage is true the folder page is built, without name fields. Their object names must
// match what Bind looks for.
void BuildXmlControls(QGroupBox* area, const std::string&, bool setPage) {
  auto* grid = new QGridLayout(area);
  grid->addWidget(new QLabel("Node Type", area), 0, 0);
  auto* type = Named(new QComboBox(area), "cbbNodeType");
  type->setMinimumWidth(150);
  grid->addWidget(type, 0, 1);
  if (!setPage) {
    grid->addWidget(new QLabel("Root Name", area), 1, 0);
    grid->addWidget(Named(new QLineEdit(area), "edtRootName"), 1, 1);
    grid->addWidget(new QLabel("Record Name", area), 1, 2);
    grid->addWidget(Named(new QLineEdit(area), "edtRecordName"), 1, 3);
  }
  // Column 4 takes any spare width.
  grid->setColumnStretch(4, 1);
}

}  // namespace

TFormatView XmlFormatView() {
  TFormatView v;
  v.DestTypes = {"Xml"};
  v.PageClass = "TSaveXmlDlg";
  v.FileTypes = {"xml"};
  v.SetPageClass = "TSaveXmlSetDlg";
  v.HideIsNumeric = true;
  v.BuildControls = BuildXmlControls;
  v.NewPackage = [] { return std::make_unique<TXmlExportUIPackage>(); };
  // A single controller serves the lone "Xml" type, and both arguments are ignored.
  v.NewController = [](const std::string&, bool) { return std::make_unique<TXmlExportController>(); };
  return v;
}

}  // namespace rowspill
