// TDirectExcelWriter: TExcelWriter carried out on the workbook layer
// (Workbook.h): XLSX for ".xlsx"/".xlsm" names, XLS (BIFF8) for the rest.
//
// Rows stream into the workbook as they arrive; the workbook is written to
// a temporary file beside the output and put in place by AfterWork, the
// earlier file becoming ".bak". Another export writing the same file is
// refused ("I/O error 32") and nothing is changed.
//
// Cells: a column of a numeric field type gets number cells; a value there
// that is not a number is written as text (no value is dropped), and an
// integer or decimal of more than 15 significant digits too, since a number
// cell would lose its last digits. Every other value is a text cell exactly
// as it arrives. An empty value writes no cell.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "writers/formats/excel/ExcelWriter.h"

namespace rowspill {

class TOutputFile;
class TWorkbook;

class TDirectExcelWriter : public TExcelWriter {
 public:
  TDirectExcelWriter();
  ~TDirectExcelWriter() override;

  void AbandonWork() override;
  std::string ClassName() const override { return "TDirectExcelWriter"; }

  // How a value of a numeric column is written.
  enum class TCellKind { Empty, Number, Text };
  // `exactDigits`: the column holds exact decimals (integers, decimals,
  // money), which a number cell may hold only up to 15 significant digits.
  // A "." is always a decimal point; `decimalSeparator` is one too.
  static TCellKind ClassifyNumber(std::string_view value, bool exactDigits, char decimalSeparator, double& number);

 protected:
  void ContinueSheet() override;
  void RemoveSheet() override;
  void AddSheet() override;
  void ClearSheets() override;
  void SelectSheet() override;
  void WriteCell(int column, std::string_view value) override;
  void EndRow() override;
  void OpenWorkbook() override;
  void CloseWorkbook() override;
  bool HasSheet(const std::string& name) const override;
  void ReplaceSheet() override;

 private:
  enum class TColumn { Text, Exact, Float };
  void EndCurrentSheet();
  void RefreshColumns();

  std::unique_ptr<TWorkbook> book_;
  std::unique_ptr<TOutputFile> output_;
  bool sheetOpen_ = false;
  std::vector<TColumn> columns_;
  uint64_t columnsVersion_ = 0;
  char decimalSeparator_ = '.';
};

}  // namespace rowspill
