/*
 * Views wrap the widgets of a UI package and validate them; controllers copy values between views
 * and option models in SaveOwn and LoadOwn. Composite controllers create subcontrollers with
 * AddSub, attach them to parts of their own package and hand them sub-options of their own model
 * in SetModel. Changes climb through OnChange handlers: a schema refills the table list, and a
 * chosen table or an edited query reads its sample through ReadSampleThenClimb before the parent
 * hears of it. LoadOwn turns events off so that loading stored values does not start these chains.
 */
#include "ui/wizard/SourceControllers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "base/StrUtils.h"
#include "model/ItemSets.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/QuerySourceOptions.h"
#include "source/SchemaChoiceOptions.h"
#include "source/TableSourceOptions.h"
#include "ui/UiTools.h"
#include "ui/wizard/WizardPages.h"

namespace rowspill {
namespace {

// With a null focus the message has no parent window and no focus moves; otherwise focus returns
// to the field at fault.
void Complain(QWidget* focus, const std::string& text) {
  InfoMessage(focus ? focus->window() : nullptr, Q(text));
  if (focus) focus->setFocus();
}

// No ItemIsEditable flag, so only the check state can change; the table takes ownership once
// setItem is called.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

QTableWidgetItem* TextItem(const std::string& text) {
  auto* item = new QTableWidgetItem(Q(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// Throws EConvertError when no source factory is set, so every view below that lists schemas or
// tables throws in that case.
TDBDictionary& SourceDictionary() {
  if (!UDBGlobalStore::SourceDBObjectFactory) throw EConvertError("No source database");
  return UDBGlobalStore::SourceDBObjectFactory->GetDictionary();
}

void TSourceDataGridMapper::Fill(QTableWidget* grid, const TSourceOptions& source) {
  if (!grid) return;
  const TStringList& columns = source.OriginColumns;
  const TSampleRows& rows = source.SampleRows;
  grid->clear();
  // Column names sit in row 0 and row numbers in column 0, hence the +1; an empty list still keeps
  // 2. Example: 3 columns and 10 rows give a 4 by 11 grid.
  grid->setColumnCount(columns.Empty() ? 2 : columns.Count() + 1);
  grid->setRowCount(rows.empty() ? 2 : static_cast<int>(rows.size()) + 1);
  grid->horizontalHeader()->setVisible(false);
  grid->verticalHeader()->setVisible(false);
  const QFontMetrics metrics = grid->fontMetrics();
  grid->setWordWrap(false);
  // Wide enough for the header and the longest value, but never above 200.
  auto widen = [&](int column, const std::string& text) {
    // Example: a text measuring 60 px asks for 74; one measuring 250 px is capped at 200.
    int width = std::max(grid->columnWidth(column), metrics.horizontalAdvance(Q(text)) + 14);
    grid->setColumnWidth(column, std::min(width, 200));
  };
  for (int c = 0; c < columns.Count(); ++c) {
    grid->setItem(0, c + 1, TextItem(columns[c]));
    // Reset to 0 so the width reflects only this fill's texts, not a wider column left from an
    // earlier fill.
    grid->setColumnWidth(c + 1, 0);
    widen(c + 1, columns[c]);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    grid->setItem(static_cast<int>(r) + 1, 0, TextItem(std::to_string(r + 1)));
    // Values beyond the column count are dropped; short rows leave empty cells.
    for (size_t c = 0; c < rows[r].size() && static_cast<int>(c) < columns.Count(); ++c) {
      grid->setItem(static_cast<int>(r) + 1, static_cast<int>(c) + 1, TextItem(rows[r][c]));
      widen(static_cast<int>(c) + 1, rows[r][c]);
    }
  }
  // The row-number column fits four digits plus the same padding.
  grid->setColumnWidth(0, metrics.horizontalAdvance("9999") + 14);
}

void TSourceController::ReadSampleThenClimb(QWidget* control, QObject* sender, std::function<void()> after) {
  auto* page = control ? qobject_cast<TWizardDlg*>(control->window()) : nullptr;
  // Without a listener or a TWizardDlg window, the read happens synchronously on this thread under
  // a busy cursor, and `after` runs right after.
  if (!OnChange || !page) {
    {
      TBusyCursor busy;
      NotifyChange(sender);
    }
    if (after) after();
    return;
  }
  // Captured by value for the worker lambda. The QPointer turns null if the sender is destroyed
  // during the read, and OnChange then receives nullptr.
  TDataConvertModel* model = Model;
  auto* source = dynamic_cast<TSourceOptions*>(model);
  QPointer<QObject> from(sender);
  page->RunBusy(
      "Reading the sample rows...",
      [model] {
        if (model) model->Refresh();
      },
      [this, from, after] {
        if (OnChange) OnChange(from.data());
        if (after) after();
      },
      [source] {
        // Cancel interrupts only when the model is a TSourceOptions with a raw reader.
        if (source && source->RawReader()) source->RawReader()->Interrupt();
      });
}

// ---- schema ----

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage& package) : Package(package) {
  // The list is filled and the default schema is chosen before the events are registered, so this
  // setup emits no OnChange. A default that is not listed leaves no selection.
  TDBDictionary& dictionary = SourceDictionary();
  for (const std::string& s : dictionary.GetSchemas()) Package.cbbSourceSchema->addItem(Q(s));
  Package.cbbSourceSchema->setCurrentIndex(Package.cbbSourceSchema->findText(Q(dictionary.GetDefaultSchema())));
  RegisterEvent(Package.cbbSourceSchema, "OnChange", &QComboBox::currentIndexChanged);
  RegisterEvent(Package.chkShowViews, "OnClick", &QCheckBox::toggled);
}

bool TSourceSchemaView::Validate() {
  // An empty schema list passes; only a non-empty list with nothing chosen fails.
  if (Package.cbbSourceSchema->count() > 0 && Package.cbbSourceSchema->currentIndex() < 0) {
    Complain(Package.cbbSourceSchema, "choice or input schema name");
    return false;
  }
  return true;
}

void TSourceSchemaView::SelectSchema(const std::string& name) {
  int i = Package.cbbSourceSchema->findText(Q(name));
  // An unknown name clears the selection before the complaint, leaving no schema chosen.
  Package.cbbSourceSchema->setCurrentIndex(i);
  if (i < 0) Complain(nullptr, "Source DB Schema: \"" + name + "\" not exists.");
}

std::string TSourceSchemaView::Schema() const { return S(Package.cbbSourceSchema->currentText()); }
bool TSourceSchemaView::ShowViews() const { return Package.chkShowViews->isChecked(); }

TSourceSchemaOptions& TSourceSchemaController::Options() const {
  return dynamic_cast<TSourceSchemaOptions&>(*Model);
}

void TSourceSchemaController::CreateView() {
  View = std::make_unique<TSourceSchemaView>(
      CastPart<TSourceSchemaUIPackage>(Package, "TUIPackage", "TSourceSchemaUIPackage"));
}

void TSourceSchemaController::SaveOwn() {
  Options().SourceSchema = SchemaView().Schema();
  Options().ShowViews = SchemaView().ShowViews();
}

void TSourceSchemaController::LoadOwn() {
  TEventsDisabled off(View.get());
  // An empty stored schema keeps whatever the constructor selected.
  if (!Options().SourceSchema.empty()) SchemaView().SelectSchema(Options().SourceSchema);
  SchemaView().Package.chkShowViews->setChecked(Options().ShowViews);
}

// ---- table ----

TSourceTableView::TSourceTableView(TSourceTableUIPackage& package) : Package(package) {
  // The first call always fills because filled_ is still false.
  SetSchema(SourceDictionary().GetDefaultSchema(), false);
  Package.cbbSourceTable->setCurrentIndex(-1);
  RegisterEvent(Package.cbbSourceTable, "OnChange", &QComboBox::currentIndexChanged);
}

bool TSourceTableView::Validate() {
  if (Package.cbbSourceTable->currentIndex() < 0) {
    Complain(Package.cbbSourceTable, "choice or input table name");
    return false;
  }
  return true;
}

void TSourceTableView::SetSchema(const std::string& schema, bool showViews) {
  if (filled_ && schema == schema_ && showViews == showViews_) return;
  filled_ = true;
  schema_ = schema;
  showViews_ = showViews;
  // The shown table is taken before clearing so it can be reselected in the new list. Signals stay
  // blocked during the refill, and a single Changed follows only if the selection was lost.
  std::string shown = Table();
  TDBDictionary& dictionary = SourceDictionary();
  TStringList names = dictionary.GetTables(schema);
  if (showViews)
    for (const std::string& v : dictionary.GetViews(schema)) names.Add(v);
  QComboBox* list = Package.cbbSourceTable;
  // blockSignals returns the earlier state; restoring it keeps any outer blocking in place.
  const bool blocked = list->blockSignals(true);
  list->clear();
  for (const std::string& n : names) list->addItem(Q(n));
  list->setCurrentIndex(shown.empty() ? -1 : list->findText(Q(shown)));
  list->blockSignals(blocked);
  // Example: with ORDERS shown, a schema without ORDERS leaves Table() empty, so Changed fires and
  // the item name is cleared.
  if (Table() != shown && !EventsDisabled()) Changed(list);
}

void TSourceTableView::SelectTable(const std::string& name) {
  int i = Package.cbbSourceTable->findText(Q(name));
  Package.cbbSourceTable->setCurrentIndex(i);
  if (i < 0) Complain(nullptr, "Source DB Table: \"" + name + "\" not exists.");
}

std::string TSourceTableView::Table() const {
  // Only a chosen entry counts; with no selection the result is empty whatever the combo box
  // displays.
  return Package.cbbSourceTable->currentIndex() < 0 ? std::string() : S(Package.cbbSourceTable->currentText());
}

void TSourceTableController::CreateView() {
  View = std::make_unique<TSourceTableView>(
      CastPart<TSourceTableUIPackage>(Package, "TUIPackage", "TSourceTableUIPackage"));
}

void TSourceTableController::SaveOwn() {
  auto& o = dynamic_cast<TSourceTableOptions&>(*Model);
  o.SourceTable = TableView().Table();
  // Schema and ShowViews come from the view's last SetSchema call, not from the schema combo box.
  o.Schema = TableView().Schema();
  o.ShowViews = TableView().ShowViews();
}

void TSourceTableController::LoadOwn() {
  auto& o = dynamic_cast<TSourceTableOptions&>(*Model);
  TEventsDisabled off(View.get());
  // SetSchema runs before SelectTable so that the list already holds that schema's tables.
  TableView().SetSchema(o.Schema.empty() ? SourceDictionary().GetDefaultSchema() : o.Schema, o.ShowViews);
  if (!o.SourceTable.empty()) TableView().SelectTable(o.SourceTable);
}

TTableSourceController::TTableSourceController() {
  schema_ = AddSub(std::make_unique<TSourceSchemaController>());
  table_ = AddSub(std::make_unique<TSourceTableController>());
  // The schema tells the table list what to list instead of climbing.
  schema_->OnChange = [this](QObject*) {
    // SetSchema can in turn fire the table's OnChange when the refill drops the chosen table.
    table_->TableView().SetSchema(schema_->SchemaView().Schema(), schema_->SchemaView().ShowViews());
  };
  // A chosen table renames the source's item and reads its sample.
  table_->OnChange = [this](QObject* sender) {
    const std::string table = table_->TableView().Table();
    // The name is set before the empty check, so a lost selection also clears the item name.
    Options().SetTableName(table);
    // A list refilled without the table shown before has nothing to read.
    if (table.empty()) return;
    ReadSampleThenClimb(table_->TableView().Package.cbbSourceTable, sender);
  };
}

TTableSourceOptions& TTableSourceController::Options() const { return dynamic_cast<TTableSourceOptions&>(*Model); }

void TTableSourceController::InitUIForSubControllers() {
  auto& p = CastPart<TTableSourceUIPackage>(Package, "TUIPackage", "TTableSourceUIPackage");
  schema_->AttachUI(&p.Schema);
  table_->AttachUI(&p.Table);
}

void TTableSourceController::SetModel(TDataConvertModel* model) {
  Model = model;
  // Options() uses a reference dynamic_cast, so a model of another type throws std::bad_cast.
  schema_->SetModel(&Options().SchemaOptions());
  table_->SetModel(&Options().TableOptions());
}

// ---- query ----

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage& package) : Package(package) {
  // Without the button, no OnClick is registered.
  if (Package.btnGetFields) RegisterEvent(Package.btnGetFields, "OnClick", &QPushButton::clicked);
}

bool TSourceQueryView::Validate() {
  // Text made only of whitespace counts as empty.
  if (Trim(S(Package.edtSql->toPlainText())).empty()) {
    Complain(Package.edtSql, "Please input query.");
    return false;
  }
  return true;
}

void TSourceQueryController::CreateView() {
  View = std::make_unique<TSourceQueryView>(
      CastPart<TSourceQueryUIPackage>(Package, "TUIPackage", "TSourceQueryUIPackage"));
}

void TSourceQueryController::SaveOwn() {
  auto& p = static_cast<TSourceQueryView&>(*View).Package;
  // The stored text keeps Windows line ends, as session files hold them.
  QString text = p.edtSql->toPlainText();
  // Collapsing first keeps existing CRLF from becoming CR CR LF: "a\r\nb\nc" becomes "a\nb\nc",
  // then "a\r\nb\r\nc".
  text.replace("\r\n", "\n").replace("\n", "\r\n");
  dynamic_cast<TSourceQueryOptions&>(*Model).Sql = S(text);
}

void TSourceQueryController::LoadOwn() {
  auto& p = static_cast<TSourceQueryView&>(*View).Package;
  TEventsDisabled off(View.get());
  // The editor gets plain LF line ends back.
  p.edtSql->setPlainText(Q(dynamic_cast<TSourceQueryOptions&>(*Model).Sql).replace("\r\n", "\n"));
}

TQuerySourceController::TQuerySourceController() {
  query_ = AddSub(std::make_unique<TSourceQueryController>());
  query_->OnChange = [this](QObject* sender) {
    // The continuation is moved out and cleared, so it runs at most once, and a later edit in the
    // editor carries no stale continuation.
    std::function<void()> after = std::move(afterRead_);
    afterRead_ = nullptr;
    ReadSampleThenClimb(static_cast<TSourceQueryView&>(*query_->View).Package.edtSql, sender, std::move(after));
  };
}

void TQuerySourceController::BeforeNext(std::function<void()> then) {
  auto& options = dynamic_cast<TQuerySourceOptions&>(*Model);
  // The SQL is taken before SaveOwn; unchanged text with columns already read needs no new read.
  const std::string shown = options.Sql();
  query_->SaveOwn();
  if (options.Sql() == shown && !options.OriginColumns.Empty()) {
    then();
    return;
  }
  // The continuation is stored before Changed, because the OnChange reached through Changed moves
  // it out and hands it to the read.
  afterRead_ = std::move(then);
  query_->View->Changed(nullptr);
  // Without a listener nothing was read and nothing will call back.
  if (afterRead_) std::exchange(afterRead_, nullptr)();
}

void TQuerySourceController::InitUIForSubControllers() {
  query_->AttachUI(&CastPart<TQuerySourceUIPackage>(Package, "TUIPackage", "TQuerySourceUIPackage").Query);
}

void TQuerySourceController::SetModel(TDataConvertModel* model) {
  Model = model;
  query_->SetModel(&dynamic_cast<TQuerySourceOptions&>(*model).QueryOptions());
}

// ---- showing data ----

TShowDataSourceController::TShowDataSourceController(std::unique_ptr<TSourceController> origin) {
  origin_ = AddSub(std::move(origin));
  origin_->OnChange = [this](QObject* sender) {
    // The grid is filled before the parent hears of the change.
    ShowData();
    ViewChanged(sender);
  };
}

void TShowDataSourceController::InitUIForSubControllers() {
  auto& p = CastPart<TShowDataSourceUIPackage>(Package, "TUIPackage", "TShowDataSourceUIPackage");
  origin_->AttachUI(p.Origin.get());
}

void TShowDataSourceController::SetModel(TDataConvertModel* model) {
  Model = model;
  // The wrapped source gets this same model, not a sub-option of it.
  origin_->SetModel(model);
}

void TShowDataSourceController::LoadOwn() { ShowData(); }

void TShowDataSourceController::ShowData() {
  auto& p = CastPart<TShowDataSourceUIPackage>(Package, "TUIPackage", "TShowDataSourceUIPackage");
  // Nothing happens without a grid or a model; the model must be a TSourceOptions.
  if (p.grdData && Model) TSourceDataGridMapper::Fill(p.grdData, dynamic_cast<TSourceOptions&>(*Model));
}

// ---- items of a set ----

TSourceItemsView::TSourceItemsView(TSourceItemsUIPackage& package) : Package(package) {
  // The grid is the connection context, so the connection ends when the grid is destroyed; each
  // row needs a column-0 item, which Fill creates.
  QObject::connect(Package.btnSelectAll, &QPushButton::clicked, Package.grdTableList, [this] {
    for (int r = 0; r < Package.grdTableList->rowCount(); ++r) Package.grdTableList->item(r, 0)->setCheckState(Qt::Checked);
  });
  QObject::connect(Package.btnSelectNone, &QPushButton::clicked, Package.grdTableList, [this] {
    for (int r = 0; r < Package.grdTableList->rowCount(); ++r)
      Package.grdTableList->item(r, 0)->setCheckState(Qt::Unchecked);
  });
}

bool TSourceItemsView::Validate() {
  if (Included().Empty()) {
    Complain(Package.grdTableList, "Please select items.");
    return false;
  }
  return true;
}

void TSourceItemsView::Fill(const TStringList& items) {
  QTableWidget* g = Package.grdTableList;
  // Rows beyond the new count are dropped, and setItem replaces the items of the rows kept.
  g->setRowCount(items.Count());
  for (int r = 0; r < items.Count(); ++r) {
    g->setItem(r, 0, CheckItem(true));
    g->setItem(r, 1, TextItem(items[r]));
  }
}

void TSourceItemsView::SetIncluded(const TStringList& names) {
  QTableWidget* g = Package.grdTableList;
  for (int r = 0; r < g->rowCount(); ++r)
    g->item(r, 0)->setCheckState(names.IndexOf(S(g->item(r, 1)->text())) >= 0 ? Qt::Checked : Qt::Unchecked);
}

TStringList TSourceItemsView::Included() const {
  TStringList names;
  QTableWidget* g = Package.grdTableList;
  for (int r = 0; r < g->rowCount(); ++r)
    if (g->item(r, 0)->checkState() == Qt::Checked) names.Add(S(g->item(r, 1)->text()));
  return names;
}

void TSourceItemsController::CreateView() {
  View = std::make_unique<TSourceItemsView>(
      CastPart<TSourceItemsUIPackage>(Package, "TUIPackage", "TSourceItemsUIPackage"));
}

void TSourceItemsController::SaveOwn() { dynamic_cast<TSourceItemsOptions&>(*Model).SelectedItems = ItemsView().Included(); }

void TSourceItemsController::LoadOwn() {
  TEventsDisabled off(View.get());
  ItemsView().SetIncluded(dynamic_cast<TSourceItemsOptions&>(*Model).SelectedItems);
}

TSchemaChoiceController::TSchemaChoiceController() {
  schema_ = AddSub(std::make_unique<TSourceSchemaController>());
  items_ = AddSub(std::make_unique<TSourceItemsController>());
  // A new schema lists its items anew, all included; it does not climb.
  schema_->OnChange = [this](QObject*) {
    // The schema options list their tables anew, and Fill then checks every row, dropping the
    // earlier selection.
    Options().SchemaOptions().RefreshTables();
    FillItems();
  };
}

TSchemaChoiceOptions& TSchemaChoiceController::Options() const { return dynamic_cast<TSchemaChoiceOptions&>(*Model); }

void TSchemaChoiceController::FillItems() {
  // Called from both SetModel and InitUIForSubControllers; the guard lets whichever runs second do
  // the fill.
  if (!Model || !items_->View) return;
  items_->ItemsView().Fill(Options().SchemaOptions().Tables());
}

void TSchemaChoiceController::InitUIForSubControllers() {
  auto& p = CastPart<TSchemaChoiceUIPackage>(Package, "TUIPackage", "TSchemaChoiceUIPackage");
  schema_->AttachUI(&p.Schema);
  items_->AttachUI(&p.Items);
  FillItems();
}

void TSchemaChoiceController::SetModel(TDataConvertModel* model) {
  Model = model;
  schema_->SetModel(&Options().SchemaOptions());
  items_->SetModel(&Options().ItemsOptions());
  FillItems();
}

// ---- source sets ----

T1ItemSourceSetController::T1ItemSourceSetController(std::unique_ptr<TSourceController> source) {
  source_ = AddSub(std::move(source));
}

void T1ItemSourceSetController::InitUIForSubControllers() { source_->AttachUI(Package); }

void T1ItemSourceSetController::SetModel(TDataConvertModel* model) {
  Model = model;
  // The set's source options go straight to the wrapped source controller.
  source_->SetModel(dynamic_cast<TSourceSetOptions&>(*model).SourceOptions());
}

TNItemSourceSetController::TNItemSourceSetController() {
  choice_ = AddSub(std::make_unique<TSchemaChoiceController>());
}

void TNItemSourceSetController::InitUIForSubControllers() { choice_->AttachUI(Package); }

void TNItemSourceSetController::SetModel(TDataConvertModel* model) {
  Model = model;
  // The choice controller works on the set's Choice(), not on the set options themselves.
  choice_->SetModel(&dynamic_cast<TNItemSourceSetOptions&>(*model).Choice());
}

}  // namespace rowspill
