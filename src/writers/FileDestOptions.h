// TFileDestOptions: a file destination: the file and its encoding
// (TDestFileOptions), the format options of its type (made by name for the
// format "Txt", "Csv", "Tsv", "Excel", "Xml", "Json", "Html" or "Sql") and
// the output column list inherited from TDestOptions, saved as "Fields".
//
// Ownership: owns its file options and format options; owns the writer once
// PrepareWriter has taken it from the format options.
#pragma once

#include <memory>
#include <string>

#include "model/DestOptions.h"
#include "model/TableStruct.h"
#include "writers/DestFileOptions.h"
#include "writers/FileExportOptions.h"

namespace rowspill {

class TFileDestOptions : public TDestOptions {
 public:
  // The format options are made with NewFileExportOptions(formatName).
  explicit TFileDestOptions(const std::string& formatName);
  TFileDestOptions(const std::string& formatName, std::unique_ptr<TFileExportOptions> exportOptions);
  ~TFileDestOptions() override;

  const std::string& FormatName() const { return formatName_; }
  TDestFileOptions FileOptions;
  TFileExportOptions& ExportOptions() { return *exportOptions_; }
  const TFileExportOptions& ExportOptions() const { return *exportOptions_; }

  // Saves the file options, the format options, then "Fields".
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // Loads in the same order; the format options' FileName follows DestFile.
  // A malformed "Fields" raises EConvertError
  // "TFileDestOptions.LoadFromFile, Parse Fields Error.".
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // The file options, the format options and the column lists.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TFileDestOptions"; }

  void InitDestOptions() override {}
  // Makes the format's writer, gives it the file name, the encoding and the
  // destination columns, configures it and takes it over.
  void PrepareWriter() override;
  // "File: " + DestFile + " " + the format options' GetDesc.
  std::string GetDescription() const override;
  // The file-name part of DestFile.
  std::string GetShortName() const override;

  // The "Fields" value: per column name##date format#NullIf, joined by "|".
  std::string FieldsText() const;
  // Replaces the column lists from a "Fields" value (empty text leaves them).
  void SetFieldsText(const std::string& value);

  // The date format the destination proposes for a sample column: the
  // detected format in the structure parser's notation, empty when it
  // cannot be detected, is a spreadsheet serial or is "yyyymm".
  std::string MatchColumnFormat(const std::string& columnName, int columnIndex, const TSampleRows& rows);

 protected:
  // The file matcher accepts every column.
  bool DateMatcherAccepts(const std::string& columnName) const override;

 private:
  std::string formatName_;
  std::unique_ptr<TFileExportOptions> exportOptions_;
};

}  // namespace rowspill
