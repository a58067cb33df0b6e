// TDBTableStruct: a table structure filled from the database: declared
// column types from the dictionary, result column names and field types
// from running a statement.
//
// Does not own the database object factory (its connection and dictionary
// are used); the factory must outlive the structure.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/TableStruct.h"

namespace rowspill {

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
 public:
  explicit TDBTableStruct(TDBObjectFactory* factory = nullptr);

  TDBObjectFactory* ObjectFactory() const { return factory_; }
  // Stores the factory and takes its database type (and with it the date
  // format parser of that type).
  void SetObjectFactory(TDBObjectFactory* factory);

  // The quoted name of Schema.Table in the factory's dialect.
  std::string QuotedTableName() const;
  // FieldDBTypes from the dictionary, then the names and types of
  // "select * from <table> where 1=0". Logs each step at info level.
  void FillStruct();
  // The same with the table's columns already known (a sample of
  // "select * from <table>" described them): only the dictionary is asked.
  void FillStruct(const std::vector<std::pair<std::string, TFieldType>>& columns);
  // Runs `sql` once and takes its result columns: FieldNames and
  // ColumnNames in result order, FieldTypes for each. Raises the
  // data-access layer's error when the statement does not run.
  void FetchFieldNamesAndTypes(const std::string& sql);
  // The same from columns already described (a result that is open).
  void SetFieldNamesAndTypes(const std::vector<std::pair<std::string, TFieldType>>& columns);

 private:
  TDBObjectFactory& Factory() const;
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace rowspill
