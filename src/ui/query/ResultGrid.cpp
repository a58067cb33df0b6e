/*
 * Shows the results of a run and takes edits of their cells. TResultModel serves one result from
 * its store, exposes only as many rows as RowsAvailable has announced, and asks for more by
 * emitting MoreWanted once until the next announcement. Edits never touch the store here: setData
 * only emits EditWanted, and CellChanged repaints the cell once the value was stored. TPanDBGrid
 * records the user's selection in selection_, which GridCopyText turns into clipboard text, and
 * turns on edit triggers only for results that have an edit target. TTextViewerForm shows one long
 * value read-only.
 */
#include "ui/query/ResultGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "base/FieldType.h"
#include "ui/UiTools.h"
#include "ui/query/ResultStore.h"

namespace rowspill {

TResultModel::TResultModel(std::shared_ptr<TQueryResult> result, QObject* parent)
    : QAbstractTableModel(parent), result_(std::move(result)) {}

// shown_, not the store's count, sets the row count, so stored rows stay hidden until
// RowsAvailable announces them.
int TResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int TResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(result_->Fields.size());
}

QString TResultModel::Text(int row, int column) const {
  return QString::fromStdString(result_->Store->Value(row, static_cast<size_t>(column)));
}

QString TResultModel::Title(int column) const { return Q(result_->Fields[static_cast<size_t>(column)].Name); }

QVariant TResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    bool isNull = false;
    const std::string v = result_->Store->Value(index.row(), static_cast<size_t>(index.column()), &isNull);
    if (isNull) return role == Qt::DisplayRole ? QVariant("NULL") : QVariant();
    // At most kDisplayChars * 4 bytes are decoded, since a UTF-8 character takes at most four,
    // then cut to kDisplayChars: a 10,000-character value shows 2000 characters and an ellipsis.
    QString text = QString::fromUtf8(v.data(), static_cast<qsizetype>(std::min<size_t>(v.size(), kDisplayChars * 4)));
    if (text.size() > kDisplayChars) text = text.left(kDisplayChars) + QChar(0x2026);
    // Only text longer than 60 characters gets a tooltip, and it shows at most the first 500.
    if (role == Qt::ToolTipRole) return text.size() > 60 ? QVariant(text.left(500)) : QVariant();
    return text;
  }
  if (role == Qt::EditRole) {
    // The editor starts from the whole value; NULL starts empty.
    return QString::fromStdString(result_->Store->Value(index.row(), static_cast<size_t>(index.column())));
  }
  if (role == Qt::ForegroundRole) {
    bool isNull = false;
    result_->Store->Value(index.row(), static_cast<size_t>(index.column()), &isNull);
    if (isNull) return QColor(Qt::gray);
  }
  if (role == Qt::TextAlignmentRole && IsNumericFieldType(result_->Fields[static_cast<size_t>(index.column())].FieldType))
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

// A column takes edits only when the model is not read-only, the result has an edit target, the
// column is in range and marked Writable.
bool TResultModel::Editable(int column) const {
  const TEditTarget* edit = result_->Edit.get();
  return !readOnly_ && edit && column >= 0 && static_cast<size_t>(column) < edit->Columns.size() &&
         edit->Columns[static_cast<size_t>(column)].Writable;
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && Editable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool TResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= shown_ || !Editable(index.column())) return false;
  const QString text = value.toString();
  bool isNull = false;
  const std::string current = result_->Store->Value(index.row(), static_cast<size_t>(index.column()), &isNull);
  // An unchanged non-NULL value asks for nothing; a NULL cell given empty text still asks, since
  // the worker may store it as "".
  if (!isNull && text == QString::fromStdString(current)) return false;
  emit EditWanted(index.row(), index.column(), text);
  // False even when an edit was asked for: the cell keeps showing the stored value until the
  // worker confirms and CellChanged repaints it.
  return false;
}

void TResultModel::CellChanged(int row, int column) {
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i);
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < columnCount() ? QVariant(Title(section)) : QVariant();
  // The vertical header numbers rows from 1.
  return section + 1;
}

// No fetch is offered once the result ended or while a request is still unanswered.
bool TResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !ended_ && !waiting_; }

void TResultModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // waiting_ makes the view's repeated fetchMore calls emit only one MoreWanted until
  // RowsAvailable clears it.
  waiting_ = true;
  emit MoreWanted();
}

void TResultModel::RowsAvailable(qint64 rows, bool ended) {
  waiting_ = false;
  ended_ = ended;
  // Qt models count rows as int, so a larger count is clamped to the int maximum.
  const int target = static_cast<int>(std::min<qint64>(rows, std::numeric_limits<int>::max()));
  // The shown count only grows; a smaller report leaves the shown rows as they are.
  if (target > shown_) {
    beginInsertRows(QModelIndex(), shown_, target - 1);
    shown_ = target;
    endInsertRows();
  }
}

void TResultModel::StopFetching() {
  ended_ = true;
  waiting_ = false;
}

QString GridCopyText(const TResultModel& model, const TDBGridSelectOptions& s) {
  // Only the rows the model shows are copied, not rows still held by the server.
  const int rows = model.rowCount();
  const int columns = model.columnCount();
  if (rows == 0) return QString();
  const QString crlf = "\r\n";
  QString out;
  switch (s.Mode) {
    // A column copies its title and then each value, every line ending in CRLF.
    case TGridSelectMode::Column:
      if (s.SelectedColumn < 0 || s.SelectedColumn >= columns) return QString();
      out = model.Title(s.SelectedColumn) + crlf;
      for (int r = 0; r < rows; ++r) out += model.Text(r, s.SelectedColumn) + crlf;
      return out;
    // A row copies its values joined by tabs, with no title and no line end.
    case TGridSelectMode::Row: {
      if (s.RecNo < 0 || s.RecNo >= rows) return QString();
      QStringList values;
      for (int c = 0; c < columns; ++c) values << model.Text(s.RecNo, c);
      return values.join('\t');
    }
    case TGridSelectMode::Cell:
      if (s.RecNo < 0 || s.RecNo >= rows || s.SelectedColumn < 0 || s.SelectedColumn >= columns) return QString();
      return model.Text(s.RecNo, s.SelectedColumn);
    // The whole grid copies a tab-separated title line and then one tab-separated line per row,
    // each ending in CRLF.
    case TGridSelectMode::All: {
      QStringList titles;
      for (int c = 0; c < columns; ++c) titles << model.Title(c);
      out = titles.join('\t') + crlf;
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
          if (c > 0) out += '\t';
          out += model.Text(r, c);
        }
        out += crlf;
      }
      return out;
    }
    case TGridSelectMode::None: break;
  }
  return QString();
}

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("DBGrid");
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Editing stays off until SetResultModel finds an editable result.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(30);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SelectColumn(c); });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int r) { SelectRow(r); });
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
    SelectCell(i.row(), i.column());
    if (!model_) return;
    const TFieldType t = model_->Result().Fields[static_cast<size_t>(i.column())].FieldType;
    // Only long text and binary types open the viewer, and a NULL value opens nothing.
    if (t == ftMemo || t == ftWideMemo || t == ftVarBytes || t == ftBlob) {
      bool isNull = false;
      const std::string v = model_->Result().Store->Value(i.row(), static_cast<size_t>(i.column()), &isNull);
      if (!isNull) emit LongValueClicked(QString::fromStdString(v));
    }
  });
  // The grid's first QAbstractButton child is taken as the top-left corner; clicking it selects
  // all.
  if (auto* corner = findChild<QAbstractButton*>()) connect(corner, &QAbstractButton::clicked, this, [this] { SelectAll(); });
}

void TPanDBGrid::SetResultModel(TResultModel* model) {
  model_ = model;
  setModel(model);
  // Edit triggers depend only on the result having an edit target; read-only models and read-only
  // columns are refused per cell through flags.
  const bool editable = model && model->Result().Edit;
  setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed
                           : QAbstractItemView::NoEditTriggers);
}

void TPanDBGrid::Paste() {
  const QModelIndex current = currentIndex();
  if (!model_ || !current.isValid() || !model_->Result().Edit) {
    InfoMessage(this, "The result of a query is read-only: its rows cannot be changed from the grid.");
    return;
  }
  if (!model_->Editable(current.column())) {
    InfoMessage(this, "This column of the result cannot be changed from the grid.");
    return;
  }
  // Paste goes through setData like a typed edit, so clipboard text equal to the cell's value asks
  // for nothing.
  model_->setData(current, QApplication::clipboard()->text(), Qt::EditRole);
}

void TPanDBGrid::SelectColumn(int column) {
  // A column selection keeps the current row as RecNo.
  selection_ = {TGridSelectMode::Column, column, currentIndex().row()};
  selectColumn(column);
}

void TPanDBGrid::SelectRow(int row) {
  selection_ = {TGridSelectMode::Row, -1, row};
  selectRow(row);
}

void TPanDBGrid::SelectCell(int row, int column) {
  selection_ = {TGridSelectMode::Cell, column, row};
  // The current index is moved only when it differs, so a click on the current cell causes no
  // change.
  if (model_ && (currentIndex().row() != row || currentIndex().column() != column))
    setCurrentIndex(model_->index(row, column));
}

void TPanDBGrid::SelectAll() {
  selection_ = {TGridSelectMode::All, -1, currentIndex().row()};
  QTableView::selectAll();
}

void TPanDBGrid::CapColumnWidths(int pixels) {
  for (int c = 0; model_ && c < model_->columnCount(); ++c)
    if (columnWidth(c) > pixels) setColumnWidth(c, pixels);
}

void TPanDBGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // With no selection recorded, Copy copies the current cell.
    if (selection_.Mode == TGridSelectMode::None && currentIndex().isValid())
      selection_ = {TGridSelectMode::Cell, currentIndex().column(), currentIndex().row()};
    emit CopyWanted();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    Paste();
    return;
  }
  // Other keys reach QTableView, which also starts edits when edit triggers are on.
  QTableView::keyPressEvent(event);
}

void TPanDBGrid::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* font = menu.addAction("Font");
  QAction* copy = menu.addAction("Copy");
  copy->setToolTip("Copy From Grid");
  QAction* paste = menu.addAction("Paste");
  paste->setToolTip("Paste To Grid");
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == font) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, this->font(), this, "Font");
    if (ok) setFont(f);
  } else if (chosen == copy) {
    emit CopyWanted();
  } else if (chosen == paste) {
    Paste();
  }
}

TTextViewerForm::TTextViewerForm(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle("Text");
  setAttribute(Qt::WA_DeleteOnClose);
  viewer_ = new QPlainTextEdit(this);
  viewer_->setReadOnly(true);
  viewer_->setPlainText(text);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(viewer_);
  // Sized to about 90 characters by 30 lines of the dialog's font.
  resize(fontMetrics().horizontalAdvance('x') * 90, fontMetrics().height() * 30);
}

}  // namespace rowspill
