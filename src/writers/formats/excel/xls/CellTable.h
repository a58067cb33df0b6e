// Writes the cells of one sheet, row after row, as BIFF8 row blocks: up to 32
// ROW records, their cells, then a DBCELL record that lets readers find each
// row. Blocks go straight to the spill file; only the current block is held.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writers/formats/excel/xls/SpillFile.h"

namespace rowspill::xls {

// Where a finished cell table sits in the spill file and what it covers.
struct TCellTable {
  uint64_t SpillOffset = 0;
  uint64_t Length = 0;
  std::vector<uint32_t> DbCells;  // DBCELL positions counted from the table's first byte
  int64_t FirstRow = -1;          // rows and columns that hold cells; -1 = none
  int64_t LastRow = -1;
  int FirstCol = -1;
  int LastCol = -1;
};

class TCellTableWriter {
 public:
  // Cells start at `firstRow` and use the cell format `xf`.
  TCellTableWriter(TSpillFile& spill, int64_t firstRow, uint16_t xf);

  int64_t Row() const { return row_; }
  // Last row that received a cell; -1 when none did.
  int64_t LastRow() const { return table_.LastRow; }
  // REQUIRES: columns of one row in increasing order. Throws EWorkbookError
  // for a column or row past the sheet's limits.
  void Text(int col, uint32_t sstIndex);
  void Number(int col, double value);
  void EndRow();
  TCellTable Finish();

 private:
  void StartCell(int col);
  void FlushBlock();

  struct TRowSpan {
    uint16_t Row;
    uint16_t FirstCol;
    uint16_t EndCol;     // last column + 1
    size_t CellStart;    // offset of the row's first cell in cells_
  };
  TSpillFile& spill_;
  uint16_t xf_;
  int64_t row_;
  TCellTable table_;
  std::vector<TRowSpan> rows_;
  std::string cells_;
  std::string out_;
};

}  // namespace rowspill::xls
