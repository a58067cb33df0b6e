// TSourceSchemaOptions: the schema a table source reads from, whether views
// are offered beside tables, and the names of the schema's tables (then its
// views) as the dictionary last listed them.
//
// Does not own the database object factory, which must outlive the object;
// the dictionary and the connection are reached through it. Filling Tables
// needs an open connection. A new object and a load mark the list as due
// rather than asking the server at once: only choosing tables reads it, and
// a session names its tables, so a headless run never sends the request.
// Loading on a closed connection lists at once and so raises the
// data-access layer's error.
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
  // The schema's tables, followed by its views when ShowViews is set; read
  // from the dictionary the first time it is asked for after a new object
  // or a load (raises the data-access layer's error then).
  const TStringList& Tables();

  TDBObjectFactory* ObjectFactory() const { return factory_; }

  // "SourceSchema", "ShowViews" ("1"/"0").
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // "SourceSchema", or the older "Schema" when that is empty; "ShowViews"
  // (default false); then the tables are due again (read at once when the
  // connection is closed, which raises).
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // SourceSchema and ShowViews.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TSourceSchemaOptions"; }

  // Tables <- the dictionary's tables of SourceSchema, then its views when
  // ShowViews is set. Raises the data-access layer's error.
  void RefreshTables();

 private:
  TDBObjectFactory* factory_;
  TStringList tables_;
  // The list is read at the next call of Tables().
  bool tablesDue_ = false;
};

}  // namespace rowspill
