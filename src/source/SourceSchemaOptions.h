// TSourceSchemaOptions: the schema a table source reads from, whether views
// are offered beside tables, and the names of the schema's tables (then its
// views) as the dictionary last listed them.
//
// Does not own the database object factory, which must outlive the object;
// the dictionary and the connection are reached through it. Filling Tables
// needs an open connection: a new object lists the tables only when the
// connection is already open, loading always lists them and raises the
// data-access layer's error on a closed connection.
#pragma once

#include <string>

#include "base/StringList.h"
#include "model/DataConvertModel.h"

namespace rowspill {

class TDBObjectFactory;

class TSourceSchemaOptions : public TDataConvertModel {
 public:
  // `factory` null means the application's source factory
  // (UDBGlobalStore::SourceDBObjectFactory).
  explicit TSourceSchemaOptions(TDBObjectFactory* factory = nullptr);

  std::string SourceSchema;
  bool ShowViews = false;
  // The schema's tables, followed by its views when ShowViews is set.
  TStringList Tables;

  TDBObjectFactory* ObjectFactory() const { return factory_; }

  // "SourceSchema", "ShowViews" ("1"/"0").
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // "SourceSchema", or the older "Schema" when that is empty; "ShowViews"
  // (default false); then RefreshTables.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // SourceSchema and ShowViews.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TSourceSchemaOptions"; }

  // Tables <- the dictionary's tables of SourceSchema, then its views when
  // ShowViews is set. Raises the data-access layer's error.
  void RefreshTables();

 private:
  TDBObjectFactory* factory_;
  // What Tables was last read for: loading the same choice the constructor
  // already listed does not ask the server again.
  bool tablesRead_ = false;
  std::string tablesSchema_;
  bool tablesViews_ = false;
};

}  // namespace rowspill
