// TPartRowDataReader: the row window over another reader (skip-rows and
// load-rows). Inner row StartRow becomes row 1; at most RowLimit rows are
// delivered. Forwards everything else to Inner (see TFilterDataReader), so
// GetPosition keeps naming Inner's row number (the source row).
//
// Ownership: Inner is not owned. The convert item that makes a window owns
// it and releases it with itself.
//
// Unknown totals. Inner's TotalRows may be -1 when its row count failed.
// The window then reports -1 as well (unknown, never a made-up 0), and it
// stops by itself at its limit: HasNext is false once RowLimit rows have
// been delivered, whatever the total says. With a known total the window
// reports max(0, min(T - StartRow + 1, RowLimit)) as before.
//
// What a consumer's end-of-rows test must do (the record converter):
//   total := TotalRows() read once after Open.
//   Loop while HasNext() and not stopped; additionally stop when
//     total >= 0 and not TotalRowsUnknown() and Index() > total.
//   A negative total means "unknown": skip the Index test entirely and rely
//   on HasNext (which the row window bounds by its limit), so an export
//   whose count failed still runs to the last row. Progress displays should
//   show the total as unknown while it is negative (the status may replace
//   it with the converted count at the end).
// With a known total both tests stop at the same row, so applying the
// Index test as before changes nothing for counted sources.
//
// Hot path: HasNext/Index are a couple of integer operations on top of
// Inner's; nothing allocates.
#pragma once

#include "rows/FilterDataReader.h"

namespace rowspill {

class TPartRowDataReader : public TFilterDataReader {
 public:
  // A start row below 1 is taken as 1 and a negative limit as 0, so bad
  // settings can neither move Inner backwards nor deliver unbounded rows.
  TPartRowDataReader(TDataReader* inner, int startRow, int rowLimit);

  int StartRow() const { return startRow_; }
  int RowLimit() const { return rowLimit_; }

  // Inner's Index minus (StartRow - 1).
  int Index() const override;
  // Inner's GotoIndex(row + StartRow - 1).
  void GotoIndex(int row) override;
  // Inner's HasNext, and false once Index exceeds RowLimit.
  bool HasNext() override;
  // -1 when Inner's total is negative (unknown); else
  // max(0, min(T - StartRow + 1, RowLimit)).
  int TotalRows() override;
  std::string ClassName() const override { return "TPartRowDataReader"; }

 private:
  int startRow_;
  int rowLimit_;
};

}  // namespace rowspill
