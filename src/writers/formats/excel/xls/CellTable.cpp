/*
 * Collects one sheet's cells into row blocks and writes each block to the spill file when the row
 * count crosses a multiple of 32. StartCell checks the limits and the column order, keeps each
 * row's column span and where its cells begin, and widens the table's bounds. Text and Number
 * append LABELSST, RK or NUMBER records to cells_. EndRow advances the row and flushes at each
 * block boundary. Finish flushes the last block and returns the table's place, length and DBCELL
 * positions.
 */
#include "writers/formats/excel/xls/CellTable.h"

#include <cmath>

#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/xls/BiffFormat.h"

namespace rowspill::xls {

namespace {
// The DBCELL offsets below are computed from this fixed ROW record size.
constexpr size_t kRowRecordSize = 20;  // header + 16 bytes
}

TCellTableWriter::TCellTableWriter(TSpillFile& spill, int64_t firstRow, uint16_t xf)
    : spill_(spill), xf_(xf), row_(firstRow) {
  // Table positions are counted from the spill file's size at this moment, so the file may already
  // hold other data.
  table_.SpillOffset = spill_.Size();
}

void TCellTableWriter::StartCell(int col) {
  // Rows are 0-based, so row_ equal to kMaxRows means every row is used.
  if (row_ >= kMaxRows)
    throw EWorkbookError("The sheet is full: an .xls sheet holds at most 65536 rows.");
  if (col < 0 || col >= kMaxColumns)
    throw EWorkbookError("Column " + std::to_string(col + 1) + " is past the 256 columns of an .xls sheet.");
  const auto c = static_cast<uint16_t>(col);
  // A column below EndCol of the current row is either earlier than or the same as one already
  // written, and both are refused.
  if (!rows_.empty() && rows_.back().Row == row_ && c < rows_.back().EndCol)
    throw EWorkbookError("Cells of a row must be written left to right (column " + std::to_string(col + 1) + ").");
  // A row gets a span, and later a ROW record, only when its first cell arrives; CellStart is the
  // byte offset of that cell in cells_.
  if (rows_.empty() || rows_.back().Row != row_) {
    rows_.push_back({static_cast<uint16_t>(row_), c, static_cast<uint16_t>(c + 1), cells_.size()});
  } else {
    rows_.back().EndCol = static_cast<uint16_t>(c + 1);
  }
  if (table_.FirstRow < 0) table_.FirstRow = row_;
  table_.LastRow = row_;
  if (table_.FirstCol < 0 || col < table_.FirstCol) table_.FirstCol = col;
  if (col > table_.LastCol) table_.LastCol = col;
}

void TCellTableWriter::Text(int col, uint32_t sstIndex) {
  StartCell(col);
  Put16(cells_, kRecLabelSst);
  Put16(cells_, 10);
  Put16(cells_, static_cast<uint32_t>(row_));
  Put16(cells_, static_cast<uint32_t>(col));
  Put16(cells_, xf_);
  Put32(cells_, sstIndex);
}

void TCellTableWriter::Number(int col, double value) {
  StartCell(col);
  // Whole numbers of up to 30 bits fit the short RK form exactly.
  if (value == std::floor(value) && value >= -536870912.0 && value < 536870912.0 &&
      !(value == 0 && std::signbit(value))) {
    // For example, 3.0 is stored as (3 << 2) | 2 = 14. Bit 1 marks an integer and the clear bit 0
    // means no division by 100. The range of ±2^29 keeps the shifted value within 32 bits, and
    // negative zero is left out because an integer would lose its sign.
    const auto whole = static_cast<int32_t>(value);
    Put16(cells_, kRecRk);
    Put16(cells_, 10);
    Put16(cells_, static_cast<uint32_t>(row_));
    Put16(cells_, static_cast<uint32_t>(col));
    Put16(cells_, xf_);
    Put32(cells_, (static_cast<uint32_t>(whole) << 2) | 2u);
    return;
  }
  // Any other value, including fractions, large numbers, negative zero and NaN, is stored as the
  // full 8-byte double.
  Put16(cells_, kRecNumber);
  Put16(cells_, 14);
  Put16(cells_, static_cast<uint32_t>(row_));
  Put16(cells_, static_cast<uint32_t>(col));
  Put16(cells_, xf_);
  PutDouble(cells_, value);
}

void TCellTableWriter::EndRow() {
  if (row_ >= kMaxRows)
    throw EWorkbookError("The sheet is full: an .xls sheet holds at most 65536 rows.");
  ++row_;
  // Blocks follow absolute row numbers. For example, a table starting at row 40 flushes its first
  // block when row_ reaches 64, so that block covers rows 40 to 63.
  if (row_ % kRowsPerBlock == 0) FlushBlock();
}

void TCellTableWriter::FlushBlock() {
  // A block whose rows have no cells writes nothing and adds no DBCELL position.
  if (rows_.empty()) return;
  out_.clear();
  for (const TRowSpan& r : rows_) {
    Put16(out_, kRecRow);
    Put16(out_, 16);
    Put16(out_, r.Row);
    Put16(out_, r.FirstCol);
    Put16(out_, r.EndCol);
    Put16(out_, 0x00FF);  // default height, 12.75 points
    Put16(out_, 0);
    Put16(out_, 0);
    Put16(out_, 0x0100);  // flag word; bit 8 is always set
    Put16(out_, 0x000F);  // default cell format
  }
  out_.append(cells_);
  // At this point out_ holds the ROW records and cells that will precede the DBCELL, so this is
  // the DBCELL's position counted from the table's first byte.
  const uint64_t dbCellAt = spill_.Size() + out_.size() - table_.SpillOffset;
  Put16(out_, kRecDbCell);
  Put16(out_, static_cast<uint32_t>(4 + 2 * rows_.size()));
  // The distance back from this DBCELL to the block's first ROW record is the size of all the ROW
  // records plus all the cells.
  Put32(out_, static_cast<uint32_t>(rows_.size() * kRowRecordSize + cells_.size()));
  // First offset: from the end of the first ROW record to the first cell;
  // then from each row's first cell to the next row's first cell.
  Put16(out_, static_cast<uint32_t>((rows_.size() - 1) * kRowRecordSize));
  for (size_t i = 1; i < rows_.size(); ++i)
    Put16(out_, static_cast<uint32_t>(rows_[i].CellStart - rows_[i - 1].CellStart));
  spill_.Write(out_);
  table_.DbCells.push_back(static_cast<uint32_t>(dbCellAt));
  // CellStart offsets are relative to cells_, so both buffers must be emptied together.
  rows_.clear();
  cells_.clear();
}

TCellTable TCellTableWriter::Finish() {
  // A partly filled last block would otherwise never be written.
  FlushBlock();
  table_.Length = spill_.Size() - table_.SpillOffset;
  return table_;
}

}  // namespace rowspill::xls
