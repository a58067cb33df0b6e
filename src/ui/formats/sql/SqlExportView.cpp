/*
 * Builds and drives the SQL controls: database type and schema on both pages, and table name, mode
 * and update key on the one-file page only. The mode list depends on the database type, and
 * whether a key shows depends on the mode; the key is either a list of the included destination
 * columns or a text field, fixed per controller. Validation gathers the choices into
 * TSqlExportChoices and focuses the control its message names. The controller saves into
 * TSqlExportOptions, loads back, and proposes the source table as the target table when a new one
 * is picked.
 */
#include "ui/formats/sql/SqlExportView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "model/SourceOptions.h"
#include "ui/UiTools.h"
#include "ui/formats/FormatControls.h"
#include "writers/formats/sql/SqlExportChoices.h"
#include "writers/formats/sql/SqlExportOptions.h"

namespace rowspill {

void TSqlExportUIPackage::Bind(QWidget* form) {
  cbbDBType = Find<QComboBox>(form, "cbbDBType");
  edtSchema = Find<QLineEdit>(form, "edtSchema");
  // Only the one-file page has edtTableName, so its presence decides which later controls must be
  // there.
  edtTableName = Find<QLineEdit>(form, "edtTableName", false);
  const bool onePage = edtTableName != nullptr;
  cbbMode = Find<QComboBox>(form, "cbbMode", onePage);
  lblUpdateKey = Find<QLabel>(form, "lblUpdateKey", onePage);
  cbbUpdateKey = Find<QComboBox>(form, "cbbUpdateKey", onePage);
  edtUpdateKey = Find<QLineEdit>(form, "edtUpdateKey", onePage);
  // The column grid belongs to the page rather than the format area and may be absent;
  // IncludedDestColumns then gives no names.
  grdFields = Find<QTableWidget>(form, "grdFields", false);
}

TSqlExportView::TSqlExportView(TSqlExportUIPackage& package, bool keyIsText)
    : Package(package), keyIsText_(keyIsText) {
  for (const std::string& type : SqlDestDBTypes()) Package.cbbDBType->addItem(Q(type));
  // The list starts with no type selected.
  Package.cbbDBType->setCurrentIndex(-1);
  RegisterEvent(Package.cbbDBType, "OnChange", &QComboBox::currentIndexChanged, [this] {
    FillModes();
    Changed(Package.cbbDBType);
  });
  RegisterEvent(Package.edtSchema, "OnChange", &QLineEdit::textChanged);
  // The folder page has only type and schema, so its setup ends here.
  if (SetPage()) return;
  FillModes();
  Package.cbbMode->setCurrentIndex(0);
  RegisterEvent(Package.edtTableName, "OnChange", &QLineEdit::textChanged);
  RegisterEvent(Package.cbbMode, "OnChange", &QComboBox::currentIndexChanged, [this] {
    ShowKey();
    Changed(Package.cbbMode);
  });
  RegisterEvent(Package.cbbUpdateKey, "OnChange", &QComboBox::currentIndexChanged, [this] {
    // key_ remembers the pick so FillKeys can reselect it after rebuilding the list.
    key_ = S(Package.cbbUpdateKey->currentText());
    Changed(Package.cbbUpdateKey);
  });
  RegisterEvent(Package.edtUpdateKey, "OnChange", &QLineEdit::textChanged);
  // Leaving a column out or renaming it changes the keys on offer.
  if (Package.grdFields)
    QObject::connect(Package.grdFields, &QTableWidget::itemChanged, Package.cbbUpdateKey, [this] { FillKeys(); });
  ShowKey();
}

std::string TSqlExportView::DBType() const { return S(Package.cbbDBType->currentText()); }
// Without a mode list, as on the folder page, the mode is "Insert".
std::string TSqlExportView::Mode() const { return Package.cbbMode ? S(Package.cbbMode->currentText()) : "Insert"; }

std::string TSqlExportView::UpdateKey() const {
  // Empty on the folder page and for any mode that shows no key.
  if (SetPage() || !SqlUpdateKeyShown(Mode())) return std::string();
  // keyIsText_ decides which of the two controls holds the key.
  return S((keyIsText_ ? Package.edtUpdateKey->text() : Package.cbbUpdateKey->currentText()).trimmed());
}

void TSqlExportView::FillModes() {
  if (SetPage()) return;
  TEventsDisabled off(this);
  // The current mode is kept if the new type still offers it, else the first mode is taken; e.g.
  // "Insert" survives a type change only when the new list has it.
  const QString chosen = Package.cbbMode->currentText();
  Package.cbbMode->clear();
  for (const std::string& mode : SqlModesFor(DBType())) Package.cbbMode->addItem(Q(mode));
  int i = Package.cbbMode->findText(chosen);
  Package.cbbMode->setCurrentIndex(i < 0 ? 0 : i);
  // The new mode may show or hide the key.
  ShowKey();
}

void TSqlExportView::FillKeys() {
  // With a text key there is no list to fill.
  if (SetPage() || keyIsText_) return;
  TEventsDisabled off(this);
  Package.cbbUpdateKey->clear();
  for (const std::string& name : IncludedDestColumns(Package.grdFields)) Package.cbbUpdateKey->addItem(Q(name));
  // The chosen key comes back when its column does, so refilling while the
  // column map is rebuilt loses nothing.
  Package.cbbUpdateKey->setCurrentIndex(Package.cbbUpdateKey->findText(Q(key_)));
}

void TSqlExportView::SetKey(const std::string& key) {
  // key_ is set first so FillKeys reselects it in the rebuilt list.
  key_ = key;
  if (keyIsText_) {
    TEventsDisabled off(this);
    Package.edtUpdateKey->setText(Q(key));
  } else {
    FillKeys();
  }
}

void TSqlExportView::ShowKey() {
  if (SetPage()) return;
  const bool shown = SqlUpdateKeyShown(Mode());
  // Refilled only when shown, so the list matches the grid at the moment it appears.
  if (shown) FillKeys();
  Package.lblUpdateKey->setVisible(shown);
  Package.cbbUpdateKey->setVisible(shown && !keyIsText_);
  Package.edtUpdateKey->setVisible(shown && keyIsText_);
}

bool TSqlExportView::Validate() {
  TSqlExportChoices c;
  c.DBType = DBType();
  // The table is empty on the folder page; the second argument to CheckSqlExportChoices is true
  // only on the one-file page.
  c.Table = SetPage() ? std::string() : S(Package.edtTableName->text());
  c.Mode = Mode();
  c.UpdateKey = UpdateKey();
  c.KeyIsTextField = keyIsText_;
  for (const std::string& name : IncludedDestColumns(Package.grdFields)) c.DestColumns.Add(name);
  const std::string message = CheckSqlExportChoices(c, !SetPage());
  if (message.empty()) return true;
  // The focus target follows the message text: "Input Table Name" goes to the table field, "Choice
  // DB Type" to the type list, and any other message to the update key control in use.
  QWidget* wrong = Package.cbbDBType;
  if (message == "Input Table Name")
    wrong = Package.edtTableName;
  else if (message != "Choice DB Type")
    wrong = keyIsText_ ? static_cast<QWidget*>(Package.edtUpdateKey) : Package.cbbUpdateKey;
  InfoMessage(wrong->window(), Q(message));
  wrong->setFocus();
  return false;
}

TSqlExportOptions& TSqlExportController::Options() const { return dynamic_cast<TSqlExportOptions&>(*Model); }

void TSqlExportController::CreateView() {
  View = std::make_unique<TSqlExportView>(CastPart<TSqlExportUIPackage>(Package, "TPartUIPackage", "TSqlExportUIPackage"),
                                          keyIsText_);
  if (Model) SaveOwn();
}

void TSqlExportController::SaveOwn() {
  TSqlExportOptions& o = Options();
  auto& v = SqlView();
  // The type goes through SetDestDBType rather than a plain field.
  o.SetDestDBType(v.DBType());
  o.DestSchema = S(v.Package.edtSchema->text().trimmed());
  o.DestMode = v.Mode();
  o.DestUpdateKey = v.UpdateKey();
  // The folder page leaves the table to each item.
  if (!v.SetPage()) o.DestTable = S(v.Package.edtTableName->text().trimmed());
}

void TSqlExportController::LoadOwn() {
  TEventsDisabled off(View.get());
  TSqlExportOptions& o = Options();
  auto& v = SqlView();
  auto& p = v.Package;
  // A stored type the list lacks clears the selection.
  if (!SelectListText(p.cbbDBType, o.DestDBType())) p.cbbDBType->setCurrentIndex(-1);
  p.edtSchema->setText(Q(o.DestSchema));
  if (v.SetPage()) return;
  // Modes are refilled for the loaded type before the stored mode is chosen among them.
  v.FillModes();
  p.edtTableName->setText(Q(o.DestTable));
  std::vector<std::string> offered;
  for (int i = 0; i < p.cbbMode->count(); ++i) offered.push_back(S(p.cbbMode->itemText(i)));
  // SqlModeOnLoad chooses from the offered modes, given the stored table, the stored mode and the
  // current mode.
  SelectListText(p.cbbMode, SqlModeOnLoad(o.DestTable, o.DestMode, offered, v.Mode()));
  // The first mode is taken when the chosen text is not in the list.
  if (p.cbbMode->currentIndex() < 0) p.cbbMode->setCurrentIndex(0);
  // The key is set after the mode, then ShowKey shows the matching control and refills the list.
  v.SetKey(o.DestUpdateKey);
  v.ShowKey();
}

void TSqlExportController::SourceChanged(TSourceOptions* source) {
  TFileExportController::SourceChanged(source);
  auto& p = SqlView().Package;
  // The key list is rebuilt on each source change from the current grid.
  SqlView().FillKeys();
  // Only a newly picked table proposes the target table, so a loaded
  // session keeps its own.
  if (!source || !p.edtTableName || source->ItemTableName.empty() || source->ItemTableName == table_) return;
  // first means no table was seen yet but the field already holds a name, as from a loaded
  // session: the table is remembered and the field is kept.
  const bool first = table_.empty() && !p.edtTableName->text().isEmpty();
  table_ = source->ItemTableName;
  if (first) return;
  {
    TEventsDisabled off(View.get());
    p.edtTableName->setText(Q(table_));
  }
  // Saved directly because the text was set with events off.
  SaveOwn();
}

namespace {

void BuildSqlControls(QGroupBox* area, const std::string&, bool setPage) {
  auto* grid = new QGridLayout(area);
  grid->addWidget(new QLabel("Database Type", area), 0, 0);
  auto* type = Named(new QComboBox(area), "cbbDBType");
  type->setMinimumWidth(140);
  grid->addWidget(type, 0, 1);
  grid->addWidget(new QLabel("Schema", area), 0, 2);
  grid->addWidget(Named(new QLineEdit(area), "edtSchema"), 0, 3);
  if (!setPage) {
    grid->addWidget(new QLabel("Table Name", area), 0, 4);
    auto* table = Named(new QLineEdit(area), "edtTableName");
    table->setMinimumWidth(140);
    grid->addWidget(table, 0, 5);
    grid->addWidget(new QLabel("Mode", area), 1, 0);
    grid->addWidget(Named(new QComboBox(area), "cbbMode"), 1, 1);
    grid->addWidget(Named(new QLabel("Update Key", area), "lblUpdateKey"), 1, 2);
    // The list and the text field share one place; one of them shows.
    auto* keys = Named(new QComboBox(area), "cbbUpdateKey");
    keys->setMinimumWidth(140);
    grid->addWidget(keys, 1, 3);
    // Same cell as the key list; ShowKey keeps only one of the two visible.
    grid->addWidget(Named(new QLineEdit(area), "edtUpdateKey"), 1, 3);
  }
  grid->setColumnStretch(6, 1);
}

}  // namespace

TFormatView SqlFormatView() {
  TFormatView v;
  v.DestTypes = {"Sql"};
  v.PageClass = "TSaveSqlDlg";
  v.FileTypes = {"sql"};
  v.SetPageClass = "TSaveSqlSetDlg";
  v.HideIsNumeric = true;
  v.DestColumnReadOnly = true;
  v.BuildControls = BuildSqlControls;
  v.NewPackage = [] { return std::make_unique<TSqlExportUIPackage>(); };
  // The one-file page does not let the user rename destination columns,
  // so the key is picked from a list.
  v.NewController = [](const std::string&, bool) { return std::make_unique<TSqlExportController>(false); };
  return v;
}

}  // namespace rowspill
