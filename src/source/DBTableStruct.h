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
  // The names and types of "select * from <table> where 1=0"; the declared
  // types of Schema.Table are asked of the dictionary when FieldDBTypes is
  // first read, so a run that never shows them sends no catalogue query.
  // Logs each step at info level.
  void FillStruct();
  // The same with the table's columns already known (a sample of
  // "select * from <table>" described them): no statement of its own.
  void FillStruct(const std::vector<std::pair<std::string, TFieldType>>& columns);
  // Raises the data-access layer's error when the dictionary cannot be read.
  const TStringList& FieldDBTypes() const override;
  void Clear() override;
  // Runs `sql` once and takes its result columns: FieldNames and
  // ColumnNames in result order, FieldTypes for each. Raises the
  // data-access layer's error when the statement does not run.
  void FetchFieldNamesAndTypes(const std::string& sql);
  // The same from columns already described (a result that is open).
  void SetFieldNamesAndTypes(const std::vector<std::pair<std::string, TFieldType>>& columns);

 private:
  TDBObjectFactory& Factory() const;
  // Records which table's declared types FieldDBTypes is to fetch.
  void DeferFieldDBTypes();
  TDBObjectFactory* factory_ = nullptr;
  // Set by FillStruct, cleared once fetched: the table it was filled for.
  mutable bool declaredTypesPending_ = false;
  std::string declaredSchema_, declaredTable_;
};

}  // namespace rowspill
