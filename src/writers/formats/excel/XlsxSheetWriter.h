// TXlsxSheetWriter: turns cells into worksheet XML rows and hands the text
// to a zip entry in large pieces. The per-cell path appends into one buffer
// and allocates nothing once the column references are known.
//
// Text cells are inline strings, so nothing grows with the number of
// distinct values (a shared-string table would hold every one of them until
// the workbook is saved). Text is written exactly: characters XML cannot
// carry (control characters, U+FFFE, U+FFFF) use the _xHHHH_ form Excel
// reads back, a literal "_xHHHH_" is guarded the same way, a carriage
// return is a character reference so parsers do not fold it, and bytes that
// are not UTF-8 become U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rowspill {

class TZipWriter;

class TXlsxSheetWriter {
 public:
  // Rows go to `zip`'s open entry. `firstRow` is the 0-based row of the
  // first EndRow; `maxRows`/`maxColumns` bound the sheet. `rowNamespace`,
  // when set, is declared on every row (rows spliced into a sheet whose
  // elements carry a prefix).
  TXlsxSheetWriter(TZipWriter& zip, int64_t firstRow, int64_t maxRows, int maxColumns,
                   const std::string& rowNamespace = std::string());

  void WriteText(int col, std::string_view utf8);
  void WriteNumber(int col, double value);
  void EndRow();
  // Closes an open row and hands over what is buffered. Call before the
  // entry's closing XML is written.
  void Flush();
  void WriteRaw(std::string_view xml);

  int64_t Row() const { return row_; }
  // Last row that received a cell + 1 (0 when none did).
  int64_t UsedRows() const { return usedRows_; }

 private:
  void OpenCell(int col);
  void AppendText(std::string_view utf8);
  const std::string& ColumnRef(int col);
  void MaybeFlush();

  TZipWriter& zip_;
  std::string buf_;
  std::vector<std::string> colRefs_;
  std::string rowTag_;  // "<row r=\"" or with a namespace declaration
  char rowNum_[24];
  size_t rowNumLen_ = 0;
  int64_t row_;
  int64_t maxRows_;
  int maxColumns_;
  int lastCol_ = -1;
  bool rowOpen_ = false;
  int64_t usedRows_ = 0;
};

}  // namespace rowspill
