// The .xls (Excel 97-2003, BIFF8) workbook: a new one, or an edit of an
// existing file that keeps every sheet the export does not touch.
//
// Rows go to a temporary file as they arrive; Save assembles the workbook
// stream (globals first, with the real sheet positions, then each sheet) and
// writes it into a compound file together with every other stream of the
// original file. Untouched sheets are copied byte for byte; the only bytes
// that change in them are the stream positions in their INDEX record, which
// must follow the sheet to its new place. A sheet that gets appended rows
// keeps all its records too, the new rows going after its last cell.
//
// Refused with EWorkbookError, before anything is written: editing a file that
// is not a BIFF8 workbook, is damaged, truncated or password-protected; writing
// into a protected sheet, or adding, deleting or renaming sheets of a workbook
// whose structure is protected; deleting a sheet that formulas or names of
// the workbook refer to. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/xls/CellTable.h"
#include "writers/formats/excel/xls/SharedStrings.h"
#include "writers/formats/excel/xls/SpillFile.h"
#include "writers/formats/excel/xls/XlsSource.h"

namespace rowspill::xls {

class TStreamOut;

class TXlsWorkbook final : public TWorkbook {
 public:
  // existingPath empty: a new workbook with no sheet. The result goes to
  // outputPath (empty when the workbook is only read); scratch files go
  // beside it.
  TXlsWorkbook(const std::string& existingPath, const std::string& outputPath);
  ~TXlsWorkbook() override;

  std::vector<TSheetInfo> Sheets() const override;
  int64_t MaxRows() const override { return kMaxRows; }
  int MaxColumns() const override { return kMaxColumns; }
  void BeginNewSheet(const std::string& name, const std::string& beforeName) override;
  void BeginReplaceSheet(const std::string& name) override;
  int64_t BeginAppendSheet(const std::string& name) override;
  void DeleteSheet(const std::string& name) override;
  void RenameSheet(const std::string& from, const std::string& to) override;
  void WriteText(int col, std::string_view utf8) override;
  void WriteNumber(int col, double value) override;
  void EndRow() override;
  void EndSheet() override;
  void Save() override;

 private:
  struct TSheet {
    std::string Name;
    std::string BoundSheet;                // BOUNDSHEET data as found; empty for a new sheet
    bool Renamed = false;
    const TSourceSheet* Source = nullptr;  // original records kept; null = content of this run only
    std::vector<TCellTable> Cells;         // rows written by this run, in order
    int64_t UsedRows = 0;
  };

  void BuildNewGlobals();
  void AdoptSource();
  void IndexExistingStrings();
  void ChooseCellFormat();
  int Find(const std::string& name) const;
  int FindOrThrow(const std::string& name) const;
  void CheckNewName(const std::string& name, int except) const;
  void CheckStructureUnlocked(const std::string& action) const;
  void CheckWritable(const TSheet& sheet) const;
  void ShiftSheetRefs(int pos, int delta);
  void StartCells(int sheet, int64_t firstRow);

  std::string BoundSheetData(size_t k, uint64_t start) const;
  void EmitGlobals(TStreamOut& out, const std::vector<uint64_t>& starts);
  void EmitSheet(TStreamOut& out, size_t k, uint64_t start);
  void EmitNewSheet(TStreamOut& out, size_t k, uint64_t start);
  void EmitSourceSheet(TStreamOut& out, const TSheet& sheet, uint64_t start);
  void EmitTables(TStreamOut& out, const TSheet& sheet);
  void WriteCompoundFile(const std::string& path, const std::vector<uint64_t>& starts, uint64_t total);

  std::unique_ptr<TXlsSource> source_;
  std::vector<TRecord> globals_;  // without BOUNDSHEET records
  int boundSheetAt_ = -1;         // where the BOUNDSHEET records go in globals_
  int sstAt_ = -1;                // existing SST record, its last CONTINUE, EXTSST
  int sstEndAt_ = -1;
  int extSstAt_ = -1;
  uint32_t oldSstTotal_ = 0;
  std::vector<TSheet> sheets_;
  uint16_t cellXf_ = 15;
  std::string outputPath_;
  std::string scratchFolder_;
  TSpillFile cellSpill_;
  TSstIndex sstIndex_;
  std::unique_ptr<TSstWriter> sst_;
  int current_ = -1;
  std::unique_ptr<TCellTableWriter> cells_;
  bool saved_ = false;
};

}  // namespace rowspill::xls
