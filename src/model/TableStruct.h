// TTableStruct: the columns of a source or destination: names, field types,
// declared database types, per-column date formats, NullIf texts and numeric
// marks, plus schema, table, statement mode and update key for SQL export.
// A source options object owns the structure of its source; a writer's
// format options own the structure of their destination.
//
// The structure owns a date-format parser for its DBType (used to judge
// sample columns, and by destination matchers); it is replaced when
// SetDBType changes the type. Sample rows are TSampleRows (parsing).
//
// Sample columns and source positions: sample rows are in source column
// order, while ColumnNames are in output order. SourceColumnIndexes maps
// entry c of ColumnNames to its source column (the selected-column index of
// that output column); the source options fill it with ColumnNames, and a
// writer copies it from the source structure into its destination structure
// before ReadSourceSampleForToFile. When it is empty (or shorter than
// ColumnNames) the output position itself is used.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/FieldType.h"
#include "base/StringList.h"
#include "parsing/DateFormatParser.h"

namespace rowspill {

// Column name -> field type, in insertion order, with case-insensitive
// hashed lookup.
class TFieldTypeMap {
 public:
  void Clear();
  // Replaces the type of an existing name.
  void Set(const std::string& name, TFieldType type);
  // ftUnknown when absent.
  TFieldType Get(std::string_view name) const;
  bool Contains(std::string_view name) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::vector<std::pair<std::string, TFieldType>>& Entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<std::pair<std::string, TFieldType>> entries_;
  std::unordered_map<std::string, size_t> index_;  // lower-cased name -> entry
};

class TTableStruct {
 public:
  TTableStruct();
  virtual ~TTableStruct();
  TTableStruct(const TTableStruct&) = delete;
  TTableStruct& operator=(const TTableStruct&) = delete;

  const std::string& DBType() const { return dbType_; }
  TStringList DateFormats;    // name=format
  TStringList NullIfs;        // name=text
  TStringList NumericColumns;
  TStringList FieldNames;     // result columns in result order
  TFieldTypeMap FieldTypes;
  TStringList ColumnNames;    // the selected or output columns
  std::vector<int> SourceColumnIndexes;
  std::string Schema;
  std::string Table;
  std::string Mode = "Replace";  // "Insert", "Update", "Upsert", "Replace"
  std::string UpdateKey;

  // name=declared type ("varchar(50)"). A structure read from a database
  // asks its dictionary when they are first wanted.
  virtual const TStringList& FieldDBTypes() const { return fieldDBTypes_; }

  // Empties Schema, Table, UpdateKey, every list and the type map; Mode
  // "Replace". DBType and the parser stay.
  virtual void Clear();
  // When different from DBType: store it and replace the parser.
  void SetDBType(const std::string& type);
  void SetColumnNames(const TStringList& list);
  // ColumnNames and their source column positions together.
  void SetColumnNames(const TStringList& list, std::vector<int> sourceColumnIndexes);
  // One "name=ftXxx" line per entry of ColumnNames.
  TStringList GetFieldTypeNames() const;
  // Rebuilds DateFormats and NumericColumns from sample rows (each row in
  // source column order); nothing changes without rows. Raises
  // EConvertError "TTableStruct.ReadSourceSampleForToFile, FieldName: ..."
  // when a column lies beyond the sample's columns.
  void ReadSourceSampleForToFile(const TSampleRows& rows);

  // The parser of DBType (never null; the generic parser for an empty or
  // unknown type). Valid until the next SetDBType.
  TDateFormatParser& DateParser() const;

  // Whether every non-empty value of the column other than "N/A" reads as
  // a number, and at least one does.
  static bool IsNumericSampleColumn(const TSampleRows& rows, int column);

 protected:
  mutable TStringList fieldDBTypes_;

 private:
  std::string dbType_;
  mutable std::unique_ptr<TDateFormatParser> parser_;
};

}  // namespace rowspill
