// The workbook views. The one-file view offers the sheets of an existing
// workbook that hold rows, "New Sheet" to name another, "Records Per Sheet"
// bounded by what the file's kind holds, and "Replace Existing File" while
// the chosen file exists; interactive exports always replace the sheet.
// The folder view picks the workbook kind and the rows per sheet, and owns
// the folder check of its page, since its options carry the folder.
#pragma once

#include <cstdint>
#include <string>

#include "ui/formats/FormatViews.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;

namespace rowspill {

class TExcelExportOptions;
class TExcelFolderContainOptions;
class TFileNameEdit;

// Both pages: the folder page has the file type list and the folder, the
// one-file page the sheet controls.
class TExcelExportUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TExcelExportUIPackage"; }
  QSpinBox* edtRecordLimit = nullptr;
  QComboBox* cbbSheetName = nullptr;
  QPushButton* btnNewSheet = nullptr;
  QCheckBox* chkReplaceExistFile = nullptr;
  QComboBox* cbbFileType = nullptr;
  TFileNameEdit* edtDataFolder = nullptr;
};

// Keeps a "Records Per Sheet" box within what a file kind holds: a larger
// entry shows "xls file sheet max records 65536." or "xlsx file sheet max
// records 1048576." and becomes that maximum.
class TSheetRecordsRule {
 public:
  explicit TSheetRecordsRule(QSpinBox* box) : box_(box) {}
  // A file name (or "x.xls"/"x.xlsx" for a kind) and the box takes its
  // default rows.
  void SetKind(const std::string& fileName);
  // Applies the limit to the current value; false when it had to shrink it.
  bool Enforce();
  int64_t Value() const;
  void SetValue(int64_t value);

 private:
  QSpinBox* box_;
  std::string kind_ = "x.xls";
  bool busy_ = false;
};

class TExcelExportView : public TDataConvertView {
 public:
  explicit TExcelExportView(TExcelExportUIPackage& package);
  // "choice or input sheet name" for an empty sheet name.
  bool Validate() override;
  // The file decides the rows per sheet, whether "Replace Existing File"
  // applies and which sheets are offered.
  void SetFileName(const std::string& fileName);
  // Adds a name to the sheet list and selects it.
  void AddSheetName(const std::string& name);
  std::string SheetName() const;
  TExcelExportUIPackage& Package;
  TSheetRecordsRule Records;

 private:
  void AskNewSheet();
  std::string fileName_;
  std::string reportedFile_;
};

class TExcelExportController : public TFileExportController {
 public:
  std::string ClassName() const override { return "TExcelExportController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  void FileNameChanged(const std::string& fileName) override;

 private:
  TExcelExportOptions& Options() const;
  TExcelExportView& ExcelView() const { return static_cast<TExcelExportView&>(*View); }
};

class TExcelSetExportView : public TDataConvertView {
 public:
  explicit TExcelSetExportView(TExcelExportUIPackage& package);
  // "Please choice data file folder." for no folder, "Directory "<folder>"
  // not exists." for a missing one.
  bool Validate() override;
  // "xls" or "xlsx": the kind the file type list names.
  std::string Extension() const;
  TExcelExportUIPackage& Package;
  TSheetRecordsRule Records;
};

// Its model is the set's TExcelFolderContainOptions, folder included.
class TExcelSetExportController : public TFileExportController {
 public:
  std::string ClassName() const override { return "TExcelSetExportController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;

 private:
  void RegisterFolderEdit();
  TExcelFolderContainOptions& Options() const;
  TExcelSetExportView& SetView() const { return static_cast<TExcelSetExportView&>(*View); }
};

TFormatView ExcelFormatView();

}  // namespace rowspill
