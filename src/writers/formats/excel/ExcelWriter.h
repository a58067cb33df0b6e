// TExcelWriter: the export into a worksheet of an XLS or XLSX workbook: a
// header row of column names, then one row per record, starting a further
// sheet ("Data_2", "Data_3", ...) whenever a sheet reaches RecordLimit rows.
// It writes a new workbook, replaces one sheet of an existing workbook, or
// appends rows below the last used row of an existing sheet (SaveType other
// than "Replace"). The sheet operations are abstract; TDirectExcelWriter
// carries them out on the workbook layer (Workbook.h).
//
// Lifecycle: configured by TExcelExportOptions (SetSheetName, SetRecordLimit,
// SetSaveType, BackupExisting), then BeforeWork opens the workbook and the
// first sheet, SetValue/Write fill rows, AfterWork saves the workbook and
// puts it in place of the earlier file (which becomes ".bak"); AbandonWork
// drops it and leaves the earlier file as it was. In a many-into-one set the
// workbook stays open across items and every item continues the sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "writers/FileWriter.h"

namespace rowspill {

class TExcelWriter : public TFileWriter {
 public:
  // The configured sheet name cut to 28 characters (room for "_2" ...).
  std::string SheetBaseName;
  // Number of the last sheet started for this export.
  int SheetCounter = 1;
  // The sheet being written.
  std::string SheetName;
  // Rows per sheet, header row included; 0 or less takes the extension's.
  int64_t RecordLimit = 0;
  // "Replace", or another word for appending to an existing sheet.
  std::string SaveType;
  // The output file did not exist (or is being replaced as a whole).
  bool NewFile = false;
  // The next value starts a new sheet.
  bool NeedNewSheet = false;
  // Numeric columns are written as numbers.
  bool Typed = false;
  // The 0-based row the next record goes to.
  int64_t Row = 0;

  // SheetBaseName and SheetName <- the first 28 characters; SheetCounter <- 1.
  void SetSheetName(const std::string& name);
  void SetRecordLimit(int64_t limit) { RecordLimit = limit; }
  void SetSaveType(const std::string& saveType) { SaveType = saveType; }
  // Called when the output file exists. replace: the export builds a new
  // workbook; otherwise it edits the existing one. Either way the existing
  // file becomes ".bak" when the new one is put in place.
  void BackupExisting(bool replace);
  bool ReplacesExisting() const { return replaceExisting_; }

  // Raises "Field count is more then Xls file max column count 255, please
  // try Xlsx (Excel 2007) format." for more than 255 columns into ".xls".
  void BeforeWork() override;
  void SetValue(int index, std::string_view value) override;
  void Write() override;
  void AfterWork() override;
  std::string ClassName() const override { return "TExcelWriter"; }

  // ".xlsx", ".xlsm" and ".xlsb" (in any case) mean the Excel 2007 format.
  static bool IsExcel2007Name(const std::string& fileName);
  // 1048576 for the Excel 2007 format, else 65536.
  static int64_t DefaultRecordLimit(const std::string& fileName);

 protected:
  // Row <- the first free row of the sheet SheetName (the sheet exists).
  virtual void ContinueSheet() = 0;
  // Deletes the sheet SheetName if the workbook has one.
  virtual void RemoveSheet() = 0;
  // A new empty sheet SheetName before the last sheet (first when none);
  // Row <- 0.
  virtual void AddSheet() = 0;
  // Deletes every sheet.
  virtual void ClearSheets() {}
  // Makes SheetName current; writes the header row when Row is 0.
  virtual void SelectSheet() = 0;
  virtual void WriteCell(int column, std::string_view value) = 0;
  virtual void EndRow() {}
  virtual void OpenWorkbook() = 0;
  virtual void CloseWorkbook() = 0;
  // Whether the workbook has a sheet of that name (case-insensitively).
  virtual bool HasSheet(const std::string& name) const = 0;
  // Replaces the content of SheetName where it stands; Row <- 0.
  virtual void ReplaceSheet() = 0;


 public:
  // The name of the continuation sheet `counter`, short enough for 31
  // characters.
  std::string ContinuationName(int counter) const;

 private:
  void StartNextSheet();
  bool replaceExisting_ = false;
};

}  // namespace rowspill
