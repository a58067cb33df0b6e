// Batch outputers: per-item results of a multi-item run. The executor calls
// Clear and SetItemCount at the start, SetItemName, SetItemStatus,
// SetItemRecords (not for "Failed") and SetItemDest after each item, and
// SetTotal at the end.
//
// TGridBatchOutputer writes the results into the run view's item grid;
// TProgressBatchOutputer counts finished items on a progress display.
// Neither owns the controls it is bound to. Single thread.
#pragma once

#include <optional>
#include <string>

#include "engine/DisplayControls.h"
#include "engine/ProgressMonitor.h"

namespace rowspill {

class TBatchOutputer {
 public:
  virtual ~TBatchOutputer() = default;
  virtual void SetItemName(const std::string& text) = 0;
  virtual void SetItemStatus(const std::string& text) = 0;
  virtual void SetItemRecords(int n) = 0;
  virtual void SetItemDest(const std::string& text) = 0;
  virtual void Clear() = 0;
  virtual void SetItemCount(int n) = 0;
  virtual void SetTotal(int n) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

class TGridBatchOutputer : public TBatchOutputer {
 public:
  TGridBatchOutputer(int nameColumn, int statusColumn, int recordsColumn, int destColumn = -1)
      : NameColumn(nameColumn), StatusColumn(statusColumn), RecordsColumn(recordsColumn), DestColumn(destColumn) {}
  // Removes the status colouring from the grid.
  ~TGridBatchOutputer() override;

  // Keeps the grid (filled by the run view with one row per item, the
  // item's short name in NameColumn) and installs the status colouring.
  void Bind(TGridControl* grid);

  // Moves Row to the first row whose name cell equals the text, else to the
  // first that equals it ignoring case; no match leaves Row as it was.
  void SetItemName(const std::string& text) override;
  void SetItemStatus(const std::string& text) override;
  void SetItemRecords(int n) override;
  void SetItemDest(const std::string& text) override;
  // Empties the status and records cells of every row.
  void Clear() override;
  void SetItemCount(int) override {}
  void SetTotal(int) override {}
  void ShowMessage(const std::string&) override {}

  // Red for "Failed", purple for "Partly", green for "Success", olive for
  // anything else (an empty cell included).
  static TColor StatusColor(const std::string& status);

  std::string ItemName;
  int Row = -1;
  const int NameColumn;
  const int StatusColumn;
  const int RecordsColumn;
  const int DestColumn;

 private:
  bool RowValid() const;
  TGridControl* grid_ = nullptr;
};

class TProgressBatchOutputer : public TBatchOutputer {
 public:
  // Binds the monitor; counts are shown in `unitWord` ("tables") and the
  // display advances on every finished item.
  void Bind(TProgressBarControl* progressBar, TTextControl* statusText, const std::string& unitWord,
            TTextControl* percentText, TTextControl* messageText);

  void SetItemName(const std::string& text) override;
  // Every result but "Failed" counts the item as completed.
  void SetItemStatus(const std::string& text) override;
  void SetItemRecords(int n) override;
  void SetItemDest(const std::string& text) override;
  void Clear() override;
  void SetItemCount(int n) override;
  // Appends "Total Records: <n>" to the status text.
  void SetTotal(int n) override;
  void ShowMessage(const std::string& text) override;

  TGUIProgressMonitor& Monitor() { return monitor_; }

  std::string ItemName;
  std::string ItemDest;
  int Completed = 0;
  int ItemRecords = 0;
  int ItemTotal = 0;

 private:
  void Refresh();
  TGUIProgressMonitor monitor_;
};

}  // namespace rowspill
