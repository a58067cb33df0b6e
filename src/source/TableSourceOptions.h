// TTableSourceOptions: a table (or view) of the source database as the
// source of an export: schema and table options, the selected columns, the
// database reader that runs the select statement, and the table structure
// filled from the database.
//
// Ownership: owns its schema options, table options, dialect helper and
// table structure (a TDBTableStruct, also the base's TableStruct()), and
// RawReader (a TUniDBReader; DataReader() always returns it, because the
// select statement itself names only the selected columns). The database
// object factory and the convert object factory are not owned and must
// outlive the options.
//
// SelectedFields is the column selection a session file stored by name. It
// is the starting selection only: it stands while SelectedColumns stays as
// it was loaded (or as these options last set it from the names); any other
// column choice replaces it, and ClearSelectedFields() drops it outright
// (an all-tables run that does not map columns calls ClearColumnSelection()
// for every table, which drops both selections).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/StringList.h"
#include "model/SourceOptions.h"
#include "source/DBTableStruct.h"
#include "source/SourceSchemaOptions.h"
#include "source/SourceTableOptions.h"

namespace rowspill {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBHelper;
class TUniDBReader;

// Splits a stored "SelectedFields" value: entries are separated by commas
// outside double quotes; a quoted entry loses its quotes and "" inside it
// stands for one quote; blanks around an unquoted entry are dropped, blanks
// inside it kept.
TStringList SplitSelectedFields(std::string_view text);

class TTableSourceOptions : public TSourceOptions {
 public:
  // Null factories mean the application's (UDBGlobalStore and
  // UDBConvertGlobalStore). A new object lists the default schema's tables
  // when the connection is open.
  explicit TTableSourceOptions(TDBObjectFactory* factory = nullptr,
                               TDBConvertObjectFactory* convertFactory = nullptr);
  ~TTableSourceOptions() override;

  TStringList SelectedFields;

  TSourceSchemaOptions& SchemaOptions() { return *schemaOptions_; }
  const TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  TSourceTableOptions& TableOptions() { return *tableOptions_; }
  const TSourceTableOptions& TableOptions() const { return *tableOptions_; }
  TUniDBReader& DBReader() const { return *dbReader_; }
  TDBTableStruct& DBTableStruct() const { return *dbTableStruct_; }

  const std::string& SourceSchema() const { return schemaOptions_->SourceSchema; }
  const std::string& SourceTable() const { return tableOptions_->SourceTable; }
  // The table options' SourceTable and the item-name texts.
  void SetTableName(const std::string& name);
  // The schema options' SourceSchema and the table options' schema.
  void SetSchema(const std::string& name);
  // Drops the stored by-name selection (see the header comment).
  void ClearSelectedFields();
  // SelectedColumns and SelectedFields both: the table exports all of its
  // own columns.
  void ClearColumnSelection() override;

  // The dialect's quoted [schema.]table.
  std::string QuotedTableName() const;
  // The names the export selects: SelectedFields while it stands, else the
  // names of SelectedColumns looked up in OriginColumns.
  TStringList SelectedFieldNames() const;
  // "select " + the selected names quoted, joined by "," + " from " + the
  // quoted table name.
  std::string GetSelectSql() const;

  // The base's keys, the schema options', the table options', then
  // "SelectedFields" (SelectedFieldNames in delimited-text form).
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // As saved; "SelectedFields" (or the older "UnloadFields" when empty) is
  // read only from a section named "unload" in any letter case. Lists the
  // schema's tables, so it needs an open connection.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // Schema options, table options, SelectedColumns and MapColumns.
  bool Equals(const TDataConvertModel& other) const override;
  // The sample read, then the stored names matched to the new columns.
  void Refresh() override;
  std::string GetInfo() const override;
  std::string ClassName() const override { return "TTableSourceOptions"; }

  void CreateTableStruct() override;
  TDataReader* DataReader() override;
  void CreateDataReader() override;
  void ConfigDataReader() override;
  void ConfigSampleReader() override;
  void UpdateTableStruct() override;
  // SelectedFields, while it stands, becomes SelectedColumns (raises
  // "TTableSourceOptions.SelectedFields, Column not found: <name>" for a
  // name the table does not have); then the base rule.
  void CheckSelectedColumns() override;
  // "DB: " + connection name + ", Table: " + [schema + "."] + table.
  std::string GetDescription() const override;
  // The table name, trimmed.
  std::string GetShortName() const override;

 private:
  // SelectedFields as source column positions; false when a name is not
  // among OriginColumns (`missing` then holds it).
  bool SelectedFieldIndexes(std::vector<int>& indexes, std::string& missing) const;
  bool SelectedFieldsStand() const;
  // Applies SelectedFields to SelectedColumns when every name is found.
  // Returns false with the missing name otherwise.
  bool SyncSelectedFields(std::string& missing);
  void ConfigReader(const std::string& sql);

  TDBObjectFactory* factory_;
  TDBConvertObjectFactory* convertFactory_;
  std::unique_ptr<TDBHelper> helper_;
  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceTableOptions> tableOptions_;
  TUniDBReader* dbReader_ = nullptr;       // RawReader(), typed
  TDBTableStruct* dbTableStruct_ = nullptr;  // TableStruct(), typed
  // SelectedColumns as they stood when SelectedFields last applied; any
  // difference means the columns were chosen since.
  TStringList fieldsSelection_;
};

}  // namespace rowspill
