// TQuerySourceOptions: the result of a user's query as the source of an
// export. The query runs once per export: the sample, the result's
// structure and the rows all come from that run (the reader keeps the
// result open from the sample to the export).
//
// Ownership: owns its query options, its table structure (a TDBTableStruct,
// also the base's TableStruct()) and RawReader (a TUniDBReader). The
// factories are not owned and must outlive the options.
#pragma once

#include <memory>
#include <string>

#include "model/SourceOptions.h"
#include "source/DBTableStruct.h"
#include "source/SourceQueryOptions.h"

namespace rowspill {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TUniDBReader;

class TQuerySourceOptions : public TSourceOptions {
 public:
  // Null factories mean the application's (UDBGlobalStore and
  // UDBConvertGlobalStore).
  explicit TQuerySourceOptions(TDBObjectFactory* factory = nullptr,
                               TDBConvertObjectFactory* convertFactory = nullptr);
  ~TQuerySourceOptions() override;

  TSourceQueryOptions& QueryOptions() { return *queryOptions_; }
  const TSourceQueryOptions& QueryOptions() const { return *queryOptions_; }
  const std::string& Sql() const { return queryOptions_->Sql; }
  TUniDBReader& DBReader() const { return *dbReader_; }
  TDBTableStruct& DBTableStruct() const { return *dbTableStruct_; }

  // The text the reader runs: Sql trimmed, without one trailing ";".
  std::string GetRunSql() const;

  // The base's keys, then "Sql".
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // Query options, SelectedColumns and MapColumns.
  bool Equals(const TDataConvertModel& other) const override;
  std::string GetInfo() const override;
  std::string ClassName() const override { return "TQuerySourceOptions"; }

  void CreateTableStruct() override;
  void CreateDataReader() override;
  void ConfigDataReader() override;
  // The result's columns from the reader's run of Sql; a selection that reorders the
  // columns keeps its order in ColumnNames.
  void UpdateTableStruct() override;
  // The base rule; then a selection that is not of every column is cleared.
  void CheckSelectedColumns() override;
  // Sql when shorter than 85 characters, else its first 80 + " ...".
  std::string GetDescription() const override;
  // "Data", the item name of every query.
  std::string GetShortName() const override;

 private:
  TDBObjectFactory* factory_;
  TDBConvertObjectFactory* convertFactory_;
  std::unique_ptr<TSourceQueryOptions> queryOptions_;
  TUniDBReader* dbReader_ = nullptr;
  TDBTableStruct* dbTableStruct_ = nullptr;
};

}  // namespace rowspill
