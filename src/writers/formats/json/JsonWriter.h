// TJsonWriter: the export as JSON text in one of four layouts: an object
// holding one named array ("Array With Name"), a bare array ("Array Without
// Name"), a series of multi-line objects separated by commas ("One By
// One"), or one compact object per line (any other layout name, such as
// "MongoDB Export Format").
//
// Values: a column with a date format in the destination table structure
// (and no numeric or boolean field type) is written as
// "yyyy-mm-ddThh:nn:ss.zzzZ" (the local time as it is, with a literal Z); a text that is itself a JSON object or array is embedded as it
// is; numeric columns (by field type, or by the structure's numeric marks
// when the column has no known type) are unquoted numbers with "." as the
// decimal point; boolean columns true or false; an empty value of those
// kinds is null; everything else is a JSON string. A value that cannot be
// written in its column's form (a date that matches no format, a number
// that is not one) is written as the original string, so nothing is lost.
//
// The destination table structure belongs to the format options; the
// writer reads and updates it (sample detection) but does not own it.
// Records are separated when the next one starts, so the end of the file
// never has to be cut back. Lifecycle as TFlatFileWriter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writers/CharCoverage.h"
#include "writers/FlatFileWriter.h"

namespace rowspill {

class TJsonWriter : public TFlatFileWriter {
 public:
  const std::string& Line() const { return line_; }
  const std::string& JsonFormat() const { return jsonFormat_; }
  const std::string& ArrayName() const { return arrayName_; }
  void SetJsonFormat(const std::string& format) { jsonFormat_ = format; }
  void SetArrayName(const std::string& name) { arrayName_ = name; }
  // The structure whose date formats and numeric marks the writer follows.
  // Not owned; may be null (no dates, no marks).
  void SetDestTableStruct(TTableStruct* tableStruct) { destTableStruct_ = tableStruct; }
  TTableStruct* DestTableStruct() const { return destTableStruct_; }
  char DecimalSeparator() const { return decimalSeparator_; }
  int ColumnCount() const { return columnCount_; }

  // Also gives the destination structure the source positions of its
  // columns, so sample detection judges each output column by its own
  // source column.
  void InitBySourceTableStruct(TTableStruct& tableStruct) override;
  bool NeedReadSourceSample() const override { return true; }
  // Date formats and numeric marks of the destination structure from the
  // sample rows (nothing changes without rows).
  void ReadSourceSample(const std::vector<std::vector<std::string>>& rows) override;

  void BeforeWork() override;
  void AfterWork() override;
  void StartRecord() override;
  // Raises EConvertError "List index out of bounds (<i>)" for an index
  // beyond the output columns.
  void SetValue(int index, std::string_view value) override;
  void Write() override;
  std::string ClassName() const override { return "TJsonWriter"; }

 private:
  enum class TLayout : uint8_t { ArrayWithName, ArrayWithoutName, OneByOne, OnePerLine };
  enum class TKind : uint8_t { Text, Number, Boolean };
  struct TColumn {
    std::string Member;      // '"' + escaped name + "\":"
    std::string DateFormat;  // empty when the column is no date column
    TKind Kind = TKind::Text;
    bool IsoLayout = false;  // DateFormat starts "yyyy-mm-dd"
  };
  void RefreshColumns();
  void AppendValue(const TColumn& column, std::string_view value);
  bool AppendDate(const TColumn& column, std::string_view value);

  std::string jsonFormat_;
  std::string arrayName_;
  TTableStruct* destTableStruct_ = nullptr;
  int columnCount_ = 0;
  char decimalSeparator_ = '.';

  TLayout layout_ = TLayout::ArrayWithName;
  std::string line_;
  std::vector<TColumn> columns_;
  uint64_t columnsVersion_ = 0;
  uint64_t structVersion_ = 0;  // bumped when the sample changes the structure
  uint64_t builtStructVersion_ = 0;
  int64_t records_ = 0;
  int members_ = 0;
  TCharCoverage coverage_;
};

}  // namespace rowspill
