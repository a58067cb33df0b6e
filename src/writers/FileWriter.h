// TFileWriter: the common part of every writer that produces one file: the
// file name (with date macros expanded into RealFileName), the encoding name,
// the output column names and their field types.
//
// Column names and types come from InitBySourceTableStruct (every item) or
// from SetFieldNames (the bad-record file). Subclasses that cache per-column
// decisions compare FieldsVersion() to know when those inputs changed.
#pragma once

#include <cstdint>
#include <string>

#include "model/TableStruct.h"
#include "rows/DataWriter.h"

namespace rowspill {

class TFileWriter : public TDataWriter {
 public:
  const std::string& Encoding() const { return encoding_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& RealFileName() const { return realFileName_; }
  // Output column name -> field type (case-insensitive lookup).
  const TFieldTypeMap& FieldTypes() const { return fieldTypes_; }

  // FileName <- name; RealFileName <- the name with its date macros
  // expanded (or the name as it is, when !expandMacros).
  void SetFileName(const std::string& name, bool expandMacros = true);
  // One of "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian".
  void SetEncoding(const std::string& name) { encoding_ = name; }
  // Replaces the output column names (the bad-record file's way).
  void SetFieldNames(const TStringList& names);
  // Sets one column's field type (for callers without a table structure).
  void SetFieldType(const std::string& name, TFieldType type);

  // Creates every missing folder of RealFileName's folder part. Raises
  // EInOutError "Unable to create directory "<folder>". <reason>".
  void ForceFileDir() const;

  const TStringList& GetFieldNames() const override { return fieldNames_; }
  // "To File: " + RealFileName.
  std::string GetDesc() const override;
  // TableName <- the structure's table; the output columns <- its column
  // names; FieldTypes <- its name-to-type map, skipping empty names.
  void InitBySourceTableStruct(TTableStruct& tableStruct) override;
  std::string ClassName() const override { return "TFileWriter"; }

 protected:
  // Changes whenever the column names or types change.
  uint64_t FieldsVersion() const { return fieldsVersion_; }

 private:
  std::string encoding_;
  std::string fileName_;
  std::string realFileName_;
  TStringList fieldNames_;
  TFieldTypeMap fieldTypes_;
  uint64_t fieldsVersion_ = 1;
};

}  // namespace rowspill
