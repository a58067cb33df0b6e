/*
 * Item results go either into grid cells or into a progress count. On the grid side, Bind installs
 * a colorer for the status column, and SetItemName picks the row that the later setters write to.
 * Those setters do nothing while no valid row is chosen. On the progress side, each setter stores
 * its value in a public field. The monitor advances only once the current item has both a name and
 * a destination.
 */
#include "engine/BatchOutputer.h"

#include "base/StrUtils.h"
#include "engine/Ticks.h"

namespace rowspill {

// ---- TGridBatchOutputer ----

TGridBatchOutputer::~TGridBatchOutputer() {
  if (grid_) grid_->SetCellColorer(nullptr);
}

void TGridBatchOutputer::Bind(TGridControl* grid) {
  // Detach the colorer from a different grid bound earlier, so it stops colouring a grid this
  // outputer no longer drives.
  if (grid_ && grid_ != grid) grid_->SetCellColorer(nullptr);
  grid_ = grid;
  if (!grid_) return;
  // Copied by value, so the colorer holds no pointer to this outputer.
  const int statusColumn = StatusColumn;
  grid_->SetCellColorer([statusColumn](int column, int, const std::string& text) -> std::optional<TColor> {
    if (column != statusColumn) return std::nullopt;
    return StatusColor(text);
  });
}

TColor TGridBatchOutputer::StatusColor(const std::string& status) {
  if (status == "Failed") return clRed;
  if (status == "Partly") return clPurple;
  if (status == "Success") return clGreen;
  return clOlive;
}

bool TGridBatchOutputer::RowValid() const { return grid_ && Row >= 0 && Row < grid_->RowCount(); }

void TGridBatchOutputer::SetItemName(const std::string& text) {
  ItemName = text;
  if (!grid_ || NameColumn < 0) return;
  const int rows = grid_->RowCount();
  for (int r = 0; r < rows; ++r) {
    if (grid_->Cell(NameColumn, r) == text) {
      Row = r;
      return;
    }
  }
  // The case-insensitive pass runs only after the exact pass, so an exact match wins: with rows
  // "ORDERS" and "Orders", the text "Orders" picks row 1.
  for (int r = 0; r < rows; ++r) {
    if (SameText(grid_->Cell(NameColumn, r), text)) {
      Row = r;
      return;
    }
  }
}

void TGridBatchOutputer::SetItemStatus(const std::string& text) {
  if (RowValid() && StatusColumn >= 0) grid_->SetCell(StatusColumn, Row, text);
}

void TGridBatchOutputer::SetItemRecords(int n) {
  if (RowValid() && RecordsColumn >= 0) grid_->SetCell(RecordsColumn, Row, IntToStr(n));
}

void TGridBatchOutputer::SetItemDest(const std::string& text) {
  if (DestColumn < 0 || !RowValid()) return;
  switch (grid_->ColumnKind(DestColumn)) {
    case TGridControl::TColumnKind::Text:
    case TGridControl::TColumnKind::Button:
      grid_->SetCell(DestColumn, Row, text);
      break;
    // The cell text must be one of the list's choices, so a missing text is added first.
    case TGridControl::TColumnKind::List:
      if (!grid_->HasChoice(DestColumn, text)) grid_->AddChoice(DestColumn, text);
      grid_->SetCell(DestColumn, Row, text);
      break;
  }
}

void TGridBatchOutputer::Clear() {
  if (!grid_) return;
  const int rows = grid_->RowCount();
  for (int r = 0; r < rows; ++r) {
    if (StatusColumn >= 0) grid_->SetCell(StatusColumn, r, std::string());
    if (RecordsColumn >= 0) grid_->SetCell(RecordsColumn, r, std::string());
  }
}

// ---- TProgressBatchOutputer ----

void TProgressBatchOutputer::Bind(TProgressBarControl* progressBar, TTextControl* statusText,
                                  const std::string& unitWord, TTextControl* percentText,
                                  TTextControl* messageText) {
  monitor_.Bind(progressBar, statusText, percentText, messageText);
  monitor_.Unit = unitWord;
  monitor_.Step = 1;
}

void TProgressBatchOutputer::Clear() {
  monitor_.Reset();
  monitor_.StartTick = NowTick();
  ItemName.clear();
  ItemDest.clear();
  Completed = 0;
  ItemRecords = 0;
}

void TProgressBatchOutputer::SetItemCount(int n) {
  monitor_.SetTotal(n);
  ItemTotal = n;
}

void TProgressBatchOutputer::SetItemName(const std::string& text) {
  ItemName = text;
  ItemDest.clear();
  ItemRecords = 0;
}

void TProgressBatchOutputer::SetItemStatus(const std::string& text) {
  // With statuses Success, Failed and Partly, Completed ends at 2.
  if (text != "Failed") ++Completed;
  Refresh();
}

void TProgressBatchOutputer::SetItemRecords(int n) {
  ItemRecords = n;
  Refresh();
}

void TProgressBatchOutputer::SetItemDest(const std::string& text) {
  ItemDest = text;
  Refresh();
}

void TProgressBatchOutputer::Refresh() {
  // SetItemName clears ItemDest, and SetItemDest comes last per item, so the count is shown once
  // per item, after its status is counted.
  if (!ItemName.empty() && !ItemDest.empty()) monitor_.Worked(Completed);
}

void TProgressBatchOutputer::SetTotal(int n) { monitor_.AppendStatus("Total Records: " + IntToStr(n)); }

void TProgressBatchOutputer::ShowMessage(const std::string& text) { monitor_.SetMessage(text); }

}  // namespace rowspill
