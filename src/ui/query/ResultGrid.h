// The query window's result grid: TResultModel shows one result of a run
// from its TResultStore and asks the worker for more rows as the view
// scrolls (canFetchMore/fetchMore); TPanDBGrid tracks what the user
// selected (a column, a row, a cell or the whole grid) and copies it by
// those rules. Row numbers stand in the vertical header.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>

#include <memory>

#include "ui/query/QueryWorker.h"

class QPlainTextEdit;

namespace rowspill {

class TResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Longest text a cell shows; the text viewer shows all of it.
  static constexpr int kDisplayChars = 2000;

  explicit TResultModel(std::shared_ptr<TQueryResult> result, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // An edit is only asked for here (EditWanted); the cell shows the new
  // value once the table has taken it (CellChanged).
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // The worker made `rows` rows readable; ended: there are no more.
  void RowsAvailable(qint64 rows, bool ended);
  // No more rows will come (the run ended or was abandoned).
  void StopFetching();
  bool Ended() const { return ended_; }
  const TQueryResult& Result() const { return *result_; }
  const std::shared_ptr<TQueryResult>& SharedResult() const { return result_; }
  // Whether cells of the column take edits.
  bool Editable(int column) const;
  // No cell takes edits, whatever the result allows (a window that only
  // shows rows).
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // The stored value of a cell changed.
  void CellChanged(int row, int column);
  // The full text of a value (empty for NULL).
  QString Text(int row, int column) const;
  QString Title(int column) const;

 signals:
  void MoreWanted();
  void EditWanted(int row, int column, const QString& text);

 private:
  std::shared_ptr<TQueryResult> result_;
  int shown_ = 0;
  bool ended_ = false;
  bool waiting_ = false;
  bool readOnly_ = false;
};

// Selection modes of the grid.
enum class TGridSelectMode { None = 0, Column = 1, Row = 2, Cell = 3, All = 4 };

struct TDBGridSelectOptions {
  TGridSelectMode Mode = TGridSelectMode::None;
  int SelectedColumn = -1;
  int RecNo = -1;  // 0-based row
};

// The clipboard text of a selection; empty when the result has no rows.
// Every row the model shows is walked for a column or the whole grid.
QString GridCopyText(const TResultModel& model, const TDBGridSelectOptions& selection);

class TPanDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TPanDBGrid(QWidget* parent = nullptr);
  void SetResultModel(TResultModel* model);
  TResultModel* ResultModel() const { return model_; }
  const TDBGridSelectOptions& Selection() const { return selection_; }
  // Selects as a click on the grid would (column title, row indicator,
  // cell, top-left corner).
  void SelectColumn(int column);
  void SelectRow(int row);
  void SelectCell(int row, int column);
  void SelectAll();
  // Caps every column wider than `pixels`.
  void CapColumnWidths(int pixels);
  // "Paste": the clipboard's text into the current cell, or a note that
  // the result is read-only.
  void Paste();

 signals:
  // "Copy" was chosen; the window fetches what is missing and copies.
  void CopyWanted();
  // A cell that holds a long text or binary value was clicked.
  void LongValueClicked(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TResultModel* model_ = nullptr;
  TDBGridSelectOptions selection_;
};

// Read-only viewer of one long value (caption "Text").
class TTextViewerForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTextViewerForm(const QString& text, QWidget* parent = nullptr);
  QPlainTextEdit* Viewer() const { return viewer_; }

 private:
  QPlainTextEdit* viewer_;
};

}  // namespace rowspill
