/*
 * Grid pages of the wizard that map source columns and source items. The column map view keeps a
 * table of include check, source name, destination name, date format (an editable drop-down),
 * null-if text and numeric flag, and checks it before saving. Its controller fills that table from
 * the source's columns and samples and moves it to and from the source and destination options.
 * The item map view lists source items with include checks and a button per item, which opens the
 * data dialog through the controller. Controllers change cells under TEventsDisabled, so filling
 * and loading do not report user edits.
 */
#include "ui/wizard/MapControllers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <charconv>

#include "base/StrUtils.h"
#include "model/ItemSets.h"
#include "model/SourceOptions.h"
#include "source/DBConnection.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"
#include "source/SchemaChoiceOptions.h"
#include "ui/UiTools.h"
#include "ui/wizard/ItemDataDlg.h"
#include "ui/wizard/SourceControllers.h"
#include "parsing/DateFormatParser.h"
#include "writers/FileDestOptions.h"

namespace rowspill {
namespace {

using TColumn = TFileColumnMapView::TColumn;

// Checkable and selectable but not text-editable; Checked reads the state back.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

QTableWidgetItem* TextItem(const std::string& text, bool editable) {
  auto* item = new QTableWidgetItem(Q(text));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  return item;
}

// A missing cell reads as unchecked, and Text below returns empty for it.
bool Checked(QTableWidget* g, int row, int column) {
  QTableWidgetItem* item = g->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

std::string Text(QTableWidget* g, int row, int column) {
  QTableWidgetItem* item = g->item(row, column);
  return item ? S(item->text()) : std::string();
}

// No-op for a missing cell, as is SetChecked.
void SetText(QTableWidget* g, int row, int column, const std::string& text) {
  if (QTableWidgetItem* item = g->item(row, column)) item->setText(Q(text));
}

void SetChecked(QTableWidget* g, int row, int column, bool checked) {
  if (QTableWidgetItem* item = g->item(row, column)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The "Date Format" cells: an editable drop-down of the destination's
// format choices.
class TDateFormatDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Filled by SetDateChoices; the editor lists an empty entry first so a format can be cleared.
  QStringList Choices;
  // The box is editable, so a format outside Choices can be typed in.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItem(QString());
    box->addItems(Choices);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

// Replaces '.', ':' and '\' with '_', e.g. "dbo.Orders" becomes "dbo_Orders" and "C:\x" becomes
// "C__x".
std::string DestNameOf(const std::string& source) {
  std::string name = source;
  for (char& c : name)
    if (c == '.' || c == ':' || c == '\\') c = '_';
  return name;
}

// Trims, skips one leading '+' (from_chars rejects it) and requires the whole text to parse:
// "12.5", " +3 ", "-4" and "1e3" pass, "12abc" and "0x1A" fail.
bool ReadsAsNumber(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  double value = 0;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

// ---- column map view ----

TFileColumnMapView::TFileColumnMapView(TFieldMapUIPackage& package) : Package(package) {
  QTableWidget* g = Package.grdFields;
  // The delegate is parented to the grid, so it lives as long as the grid does.
  g->setItemDelegateForColumn(colDateFormat, new TDateFormatDelegate(g));
  RegisterEvent(g, "OnSetEditText", &QTableWidget::itemChanged);
  QObject::connect(Package.btnSelectAll, &QPushButton::clicked, g, [this] {
    CheckAll(true);
    // Reports one change for the whole check-all, with the button as the sender.
    Changed(Package.btnSelectAll);
  });
  QObject::connect(Package.btnSelectNone, &QPushButton::clicked, g, [this] {
    CheckAll(false);
    Changed(Package.btnSelectNone);
  });
  // The mapping check box is optional; without it the grid stays shown and MapColumns is always
  // true.
  if (Package.cbMapColumns) {
    ShowGrid(Package.cbMapColumns->isChecked());
    RegisterEvent(Package.cbMapColumns, "OnClick", &QCheckBox::toggled, [this] {
      ShowGrid(Package.cbMapColumns->isChecked());
      Changed(Package.cbMapColumns);
    });
  }
}

bool TFileColumnMapView::MapColumns() const { return !Package.cbMapColumns || Package.cbMapColumns->isChecked(); }

void TFileColumnMapView::ShowGrid(bool show) {
  Package.grdFields->setVisible(show);
  Package.btnSelectAll->setVisible(show);
  Package.btnSelectNone->setVisible(show);
}

// The numeric flags count only while their column is visible.
bool TFileColumnMapView::HasIsNumeric() const { return !Package.grdFields->isColumnHidden(colIsNumeric); }

void TFileColumnMapView::CheckAll(bool checked) {
  // Signals are blocked so itemChanged does not fire once per row; the previous state is restored
  // rather than forced back on.
  const bool blocked = Package.grdFields->blockSignals(true);
  for (int r = 0; r < Package.grdFields->rowCount(); ++r) SetChecked(Package.grdFields, r, colInclude, checked);
  Package.grdFields->blockSignals(blocked);
}

void TFileColumnMapView::SetDateChoices(const std::vector<std::string>& choices) {
  QTableWidget* g = Package.grdFields;
  auto* delegate = static_cast<TDateFormatDelegate*>(g->itemDelegateForColumn(colDateFormat));
  delegate->Choices.clear();
  for (const std::string& c : choices) delegate->Choices << Q(c);
  const bool hide = choices.empty();
  // Returns when the column is already in the wanted state, so its width is moved only once.
  if (hide == g->isColumnHidden(colDateFormat)) return;
  if (hide) {
    // Its width goes to the two columns before it.
    dateWidth_ = g->columnWidth(colDateFormat);
    g->setColumnWidth(colSource, g->columnWidth(colSource) + dateWidth_ / 2);
    g->setColumnWidth(colDest, g->columnWidth(colDest) + dateWidth_ - dateWidth_ / 2);
    g->setColumnHidden(colDateFormat, true);
  } else {
    g->setColumnHidden(colDateFormat, false);
    // dateWidth_ stays 0 until this code hides the column, so widths are left alone when it was
    // never hidden.
    if (dateWidth_ > 0) {
      g->setColumnWidth(colSource, g->columnWidth(colSource) - dateWidth_ / 2);
      g->setColumnWidth(colDest, g->columnWidth(colDest) - (dateWidth_ - dateWidth_ / 2));
      g->setColumnWidth(colDateFormat, dateWidth_);
    }
  }
}

bool TFileColumnMapView::Validate() {
  if (!MapColumns()) return true;
  QTableWidget* g = Package.grdFields;
  bool any = false;
  // At least one row must be included.
  for (int r = 0; r < g->rowCount(); ++r) any = any || Checked(g, r, colInclude);
  if (!any) {
    InfoMessage(g->window(), "please select table fields.");
    g->setFocus();
    return false;
  }
  // Included rows must have distinct destination names, compared exactly, empty names included. If
  // rows 2 and 5 are both "ID", the message names field #5 against field #2 and row 5 is selected.
  for (int i = 0; i < g->rowCount(); ++i) {
    if (!Checked(g, i, colInclude)) continue;
    for (int j = 0; j < g->rowCount(); ++j) {
      if (i == j || !Checked(g, j, colInclude) || Text(g, i, colDest) != Text(g, j, colDest)) continue;
      InfoMessage(g->window(), Q("field #" + std::to_string(j + 1) + " should not same as field #" +
                                 std::to_string(i + 1) + " please change it."));
      g->setFocus();
      g->selectRow(j);
      g->scrollToItem(g->item(j, colInclude));
      return false;
    }
  }
  return true;
}

// ---- column map controller ----

TFileDestOptions* TFileColumnMapController::FileDest() const { return dynamic_cast<TFileDestOptions*>(Dest); }

void TFileColumnMapController::CreateView() {
  View = std::make_unique<TFileColumnMapView>(
      CastPart<TFieldMapUIPackage>(Package, "TUIPackage", "TFieldMapUIPackage"));
  // Runs after the view exists, since choices are set on its delegate.
  RefreshDateChoices();
}

void TFileColumnMapController::SetDestination(TDestOptions* dest) {
  Dest = dest;
  // Before CreateView only the pointer is kept; CreateView applies the choices later.
  if (View) RefreshDateChoices();
}

void TFileColumnMapController::RefreshDateChoices() {
  TFileDestOptions* dest = FileDest();
  // A destination that is not a file destination gives no choices, which hides the date column.
  MapView().SetDateChoices(dest ? dest->ExportOptions().DestTableStruct().DateParser().FormatChoices()
                                : std::vector<std::string>());
}

std::string TFileColumnMapController::DateFormatFor(const std::string& columnName, int row) {
  TFileDestOptions* dest = FileDest();
  if (!dest || !Source) return std::string();
  std::string format = dest->MatchColumnFormat(columnName, row, Source->SampleRows);
  // These two matches are shown as an empty format.
  if (format == "yyyymm" || format == "yymmdd") return std::string();
  return format;
}

// True only if every value in the column that is not empty or "n/a" (any case) reads as a number
// and at least one does. E.g. "1", "", "N/A", "2.5" gives true; all empty gives false. A first row
// too short for the column gives false; shorter later rows are skipped.
bool TFileColumnMapController::SampleIsNumeric(const TSourceOptions& source, int column) {
  const TSampleRows& rows = source.SampleRows;
  if (rows.empty() || static_cast<int>(rows.front().size()) <= column) return false;
  bool any = false;
  for (const auto& row : rows) {
    if (static_cast<int>(row.size()) <= column) continue;
    const std::string& v = row[static_cast<size_t>(column)];
    if (v.empty() || LowerCase(v) == "n/a") continue;
    if (!ReadsAsNumber(v)) return false;
    any = true;
  }
  return any;
}

void TFileColumnMapController::FillRows() {
  if (!View || !Source) return;
  TEventsDisabled off(View.get());
  QTableWidget* g = MapView().Package.grdFields;
  const bool readOnlyDest = g->property("destReadOnly").toBool();
  const TStringList& columns = Source->OriginColumns;
  // Setting the count to 0 first drops the old items before the new rows are built.
  g->setRowCount(0);
  g->setRowCount(columns.Count());
  for (int i = 0; i < columns.Count(); ++i) {
    const std::string& n = columns[i];
    // Each row starts included, with a derived destination name, "NULL" as null-if text and a
    // numeric flag guessed from the samples.
    g->setItem(i, TColumn::colInclude, CheckItem(true));
    g->setItem(i, TColumn::colSource, TextItem(n, false));
    g->setItem(i, TColumn::colDest, TextItem(DestNameOf(n), !readOnlyDest));
    g->setItem(i, TColumn::colDateFormat, TextItem(DateFormatFor(n, i), true));
    g->setItem(i, TColumn::colNullIf, TextItem("NULL", true));
    g->setItem(i, TColumn::colIsNumeric, CheckItem(SampleIsNumeric(*Source, i)));
  }
}

void TFileColumnMapController::DestChanged() {
  if (!View || !FileDest()) return;
  RefreshDateChoices();
  TEventsDisabled off(View.get());
  QTableWidget* g = MapView().Package.grdFields;
  // Only the date formats are recomputed, from the current destination names, so other edits in
  // the grid are kept.
  for (int r = 0; r < g->rowCount(); ++r) SetText(g, r, TColumn::colDateFormat, DateFormatFor(Text(g, r, TColumn::colDest), r));
}

void TFileColumnMapController::SaveOwn() {
  if (!Source || !Dest) return;
  Source->MapColumns = MapView().MapColumns();
  if (!Source->MapColumns) return;
  QTableWidget* g = MapView().Package.grdFields;
  const bool numeric = MapView().HasIsNumeric();
  // SelectedColumns holds row numbers as text, e.g. "0" and "2", and destination columns are added
  // in the same row order; LoadOwn pairs them back by position.
  Source->SelectedColumns.Clear();
  Dest->ClearColumns();
  for (int r = 0; r < g->rowCount(); ++r) {
    if (!Checked(g, r, TColumn::colInclude)) continue;
    Source->SelectedColumns.Add(std::to_string(r));
    TDestColumnInfo info;
    info.Name = Text(g, r, TColumn::colDest);
    info.DateFormat = Text(g, r, TColumn::colDateFormat);
    info.NullIf = Text(g, r, TColumn::colNullIf);
    // A hidden numeric column saves every column as non-numeric.
    info.IsNumeric = numeric && Checked(g, r, TColumn::colIsNumeric);
    Dest->AddMatchedColumn(info);
  }
}

void TFileColumnMapController::LoadOwn() {
  if (!Source || !Dest) return;
  TEventsDisabled off(View.get());
  TFieldMapUIPackage& p = MapView().Package;
  if (p.cbMapColumns) {
    p.cbMapColumns->setChecked(Source->MapColumns);
    MapView().ShowGrid(Source->MapColumns);
    // With mapping off the grid is left unfilled.
    if (!Source->MapColumns) return;
  }
  FillRows();
  QTableWidget* g = p.grdFields;
  const TStringList& selected = Source->SelectedColumns;
  int k = 0;
  for (int j = 0; j < g->rowCount(); ++j) {
    // An empty selection means every row is included; unselected rows are unchecked and lose their
    // destination name.
    if (!selected.Empty() && selected.IndexOf(std::to_string(j)) < 0) {
      SetChecked(g, j, TColumn::colInclude, false);
      SetText(g, j, TColumn::colDest, std::string());
      continue;
    }
    SetChecked(g, j, TColumn::colInclude, true);
    // k counts included rows and pairs them with DestColumns by position. With selected "0","2"
    // and columns A,B, row 0 gets A, row 1 is unchecked and row 2 gets B. Included rows past the
    // end of DestColumns keep the values FillRows gave them.
    if (!Dest->DestColumns.Empty() && k < Dest->DestColumns.Count()) {
      const std::string name = Dest->DestColumns[k];
      SetText(g, j, TColumn::colDest, name);
      SetText(g, j, TColumn::colDateFormat, Dest->DateFormats.Values(name));
      SetText(g, j, TColumn::colNullIf, Dest->NullIfs.Values(name));
      SetChecked(g, j, TColumn::colIsNumeric, Dest->NumericColumns.IndexOf(name) >= 0);
    }
    ++k;
  }
}

// ---- item map ----

TItemMapView::TItemMapView(TItemMapUIPackage& package) : Package(package) {
  QTableWidget* g = Package.grdTables;
  // Source column: no "Include" column and no selection buttons.
  g->setColumnHidden(0, true);
  Package.btnSelectAll->hide();
  Package.btnSelectNone->hide();
  // Destination column: "Destination Item" and "Fields" give their width
  // to the source item and the result.
  int half = (g->columnWidth(2) + 1) / 2;
  // With column 2 at 101, half is 51 and goes to columns 1 and 3; then half of the widened column
  // 3 goes to columns 1 and 4.
  g->setColumnHidden(2, true);
  g->setColumnWidth(1, g->columnWidth(1) + half);
  g->setColumnWidth(3, g->columnWidth(3) + half);
  half = (g->columnWidth(3) + 1) / 2;
  g->setColumnHidden(3, true);
  g->setColumnWidth(1, g->columnWidth(1) + half);
  g->setColumnWidth(4, g->columnWidth(4) + half);
  Package.ColumnConfig = TItemMapColumnConfig{1, 4, 5, 2};
}

bool TItemMapView::Validate() {
  // At least one item must be checked.
  if (Included().Empty()) {
    InfoMessage(Package.grdTables->window(), "please select items");
    Package.grdTables->setFocus();
    return false;
  }
  return true;
}

void TItemMapView::Fill(const TStringList& names) {
  QTableWidget* g = Package.grdTables;
  g->setRowCount(0);
  g->setRowCount(names.Count());
  for (int r = 0; r < names.Count(); ++r) {
    g->setItem(r, 0, CheckItem(true));
    // Column 1 gets a text item, read by Included and SetIncluded, and a button cell widget over
    // it that the table takes ownership of.
    g->setItem(r, 1, TextItem(names[r], false));
    g->setItem(r, 2, TextItem(names[r], false));
    auto* button = new QPushButton(Q(names[r]));
    button->setObjectName("btnSourceItem");
    button->setToolTip("View Data");
    button->setStyleSheet("text-align: left; padding-left: 4px;");
    const std::string name = names[r];
    // The name is copied into the lambda, so each button opens its own item; nothing happens while
    // OnViewItem is unset.
    QObject::connect(button, &QPushButton::clicked, g, [this, name] {
      if (OnViewItem) OnViewItem(name);
    });
    g->setCellWidget(r, 1, button);
  }
}

void TItemMapView::SetIncluded(const TStringList& names) {
  QTableWidget* g = Package.grdTables;
  // Names match exactly; rows not listed become unchecked.
  for (int r = 0; r < g->rowCount(); ++r) SetChecked(g, r, 0, names.IndexOf(Text(g, r, 1)) >= 0);
}

TStringList TItemMapView::Included() const {
  TStringList names;
  QTableWidget* g = Package.grdTables;
  for (int r = 0; r < g->rowCount(); ++r)
    if (Checked(g, r, 0)) names.Add(Text(g, r, 1));
  return names;
}

// dynamic_cast on a reference throws std::bad_cast if Model is not an N-to-N item map.
TNToNItemMapOptions& TNToNItemMapController::Options() const { return dynamic_cast<TNToNItemMapOptions&>(*Model); }

void TNToNItemMapController::CreateView() {
  auto view = std::make_unique<TItemMapView>(CastPart<TItemMapUIPackage>(Package, "TUIPackage", "TItemMapUIPackage"));
  view->OnViewItem = [this](const std::string& item) { ViewItem(item); };
  View = std::move(view);
}

void TNToNItemMapController::ViewItem(const std::string& item) {
  std::string schema;
  // The schema comes from the source set's schema choice when it has one, otherwise from the
  // dictionary's default.
  if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(SourceSet))
    if (auto* choice = dynamic_cast<TSchemaChoiceOptions*>(&set->Choice())) schema = choice->SchemaOptions().SourceSchema;
  TDBDictionary& dictionary = SourceDictionary();
  if (schema.empty()) schema = dictionary.GetDefaultSchema();
  // The window reads on a connection of its own made like the source's
  // (through its SSH tunnel too), so the wizard's window never waits.
  TItemDataDlg window(UDBGlobalStore::SourceDBObjectFactory->GetConnection().Odbc().Params,
                      dictionary.GetSelectSql(schema, item), MapView().Package.grdTables->window());
  // exec blocks until the window closes; the dialog is on the stack, so leaving this method
  // cancels its query and ends its thread.
  window.exec();
}

void TNToNItemMapController::SourceChanged() {
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(SourceSet);
  if (!View || !set) return;
  TEventsDisabled off(View.get());
  // Refilling rebuilds every row as checked, dropping earlier choices.
  MapView().Fill(set->Choice().GetItems());
}

void TNToNItemMapController::SaveOwn() { Options().SourceColumnOptions().SetItems(MapView().Included()); }

void TNToNItemMapController::LoadOwn() {
  TEventsDisabled off(View.get());
  TStringList names = Options().SourceColumnOptions().GetSourceNames();
  // The first load fills rows from the saved names; later loads only reapply the checks to rows
  // already shown.
  if (MapView().Package.grdTables->rowCount() == 0)
    MapView().Fill(names);
  else
    MapView().SetIncluded(names);
}

}  // namespace rowspill
