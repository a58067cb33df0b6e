/*
 * Fills a table structure's column names and types from the database, through an object factory
 * that supplies the connection and the dictionary. Both FillStruct overloads first record the
 * table for a deferred declared-type lookup. They then set names and types, either by running an
 * empty select or from columns the caller already has. FieldDBTypes runs the dictionary query on
 * its first read after a fill and keeps the result. Every use of the factory goes through
 * Factory(), which raises a database error when no factory is set.
 */
#include "source/DBTableStruct.h"

#include "base/Errors.h"
#include "odbc/OdbcQuery.h"
#include "services/Log.h"
#include "source/DBConnection.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"

namespace rowspill {

TDBTableStruct::TDBTableStruct(TDBObjectFactory* factory) {
  // With a null factory the structure has no database type, and every call that needs the factory
  // raises until SetObjectFactory is given one.
  if (factory != nullptr) SetObjectFactory(factory);
}

void TDBTableStruct::SetObjectFactory(TDBObjectFactory* factory) {
  factory_ = factory;
  // Passing null clears factory_ but keeps the database type taken earlier.
  if (factory_ != nullptr) SetDBType(factory_->GetDBType());
}

TDBObjectFactory& TDBTableStruct::Factory() const {
  if (factory_ == nullptr) throw EDatabaseError("Connection is not open");
  return *factory_;
}

std::string TDBTableStruct::QuotedTableName() const {
  return Factory().GetDictionary().GetQualifiedName(Schema, Table);
}

void TDBTableStruct::Clear() {
  TTableStruct::Clear();
  // With the flag cleared, FieldDBTypes sends no dictionary query after Clear until the next fill.
  declaredTypesPending_ = false;
}

void TDBTableStruct::DeferFieldDBTypes() {
  fieldDBTypes_.Clear();
  // Schema and Table are copied now, so changing them before FieldDBTypes is read does not
  // redirect the deferred lookup.
  declaredSchema_ = Schema;
  declaredTable_ = Table;
  declaredTypesPending_ = true;
}

const TStringList& TDBTableStruct::FieldDBTypes() const {
  if (declaredTypesPending_) {
    // The flag is cleared only after Assign returns. A dictionary read that raises leaves it set,
    // so the next read tries again.
    fieldDBTypes_.Assign(Factory().GetDictionary().GetDBFieldTypes(declaredSchema_, declaredTable_));
    declaredTypesPending_ = false;
    GlobalLog().Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + declaredSchema_ + "." + declaredTable_);
  }
  return fieldDBTypes_;
}

void TDBTableStruct::FillStruct() {
  TLogger& log = GlobalLog();
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType());
  DeferFieldDBTypes();
  // "where 1=0" returns no rows but still describes every column, so only the result layout comes
  // back.
  const std::string sql = "select * from " + QuotedTableName() + " where 1=0";
  FetchFieldNamesAndTypes(sql);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

void TDBTableStruct::FillStruct(const std::vector<std::pair<std::string, TFieldType>>& columns) {
  TLogger& log = GlobalLog();
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType());
  DeferFieldDBTypes();
  SetFieldNamesAndTypes(columns);
  log.Info("TDBTableStruct.FillStruct, columns of the sample: " + Schema + "." + Table);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
  // Only the description of the result is wanted: one row per fetch keeps
  // the buffers small whatever the statement returns.
  odbc::TOdbcQuery query(&Factory().GetConnection().Odbc());
  query.SetFetchRows(1);
  query.SQL = sql;
  query.Open();
  std::vector<std::pair<std::string, TFieldType>> columns;
  // Columns are taken in result order, from 0 to FieldCount-1.
  for (int i = 0; i < query.FieldCount(); ++i) columns.emplace_back(query.Field(i).Name, query.Field(i).FieldType);
  query.Close();
  // Stored only after Close. An error from Open leaves the previous names and types in place.
  SetFieldNamesAndTypes(columns);
}

void TDBTableStruct::SetFieldNamesAndTypes(const std::vector<std::pair<std::string, TFieldType>>& columns) {
  // All four lists are rebuilt from scratch and SourceColumnIndexes stays empty. For a duplicate
  // name, FieldNames and ColumnNames get it twice, while FieldTypes keeps the type set last.
  FieldNames.Clear();
  ColumnNames.Clear();
  SourceColumnIndexes.clear();
  FieldTypes.Clear();
  for (const auto& [name, type] : columns) {
    FieldNames.Add(name);
    ColumnNames.Add(name);
    FieldTypes.Set(name, type);
  }
}

}  // namespace rowspill
