#include "writers/formats/sql/SqlWriter.h"

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "model/TableStruct.h"

namespace rowspill {

TSqlWriter::TSqlWriter() = default;
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  creator_.SetTableStruct(tableStruct);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& tableStruct) {
  TFlatFileWriter::InitBySourceTableStruct(tableStruct);
  std::vector<TFieldType> types;
  for (const std::string& name : tableStruct.ColumnNames) types.push_back(tableStruct.FieldTypes.Get(name));
  creator_.SetSourceFieldTypes(std::move(types));
  if (!tableStruct_) return;
  if (tableStruct_->ColumnNames.Empty())
    tableStruct_->SetColumnNames(tableStruct.ColumnNames, tableStruct.SourceColumnIndexes);
  else
    tableStruct_->SourceColumnIndexes = tableStruct.SourceColumnIndexes;
  // The statements name the destination columns; the record converter
  // compares their count with the source's.
  SetFieldNames(tableStruct_->ColumnNames);
  // A single-table export without a target table name writes into the
  // table of the same name.
  if (Trim(tableStruct_->Table).empty()) tableStruct_->Table = tableStruct.Table;
}

void TSqlWriter::ReadSourceSample(const std::vector<std::vector<std::string>>& rows) {
  if (tableStruct_) tableStruct_->ReadSourceSampleForToFile(rows);
}

void TSqlWriter::BeforeWork() {
  if (!tableStruct_) throw EConvertError("TSqlWriter.BeforeWork: no table structure");
  // Everything that can refuse the options is checked before the file is
  // touched.
  creator_.BuildTemplate();
  OpenFile();
  if (LowerCase(tableStruct_->Mode) == "replace") WriteText(creator_.DeleteStatement());
}

}  // namespace rowspill
