/*
 * Holds the schema and view choice of a table source, and lists the schema's tables through a
 * database object factory it does not own. The constructor and LoadFromIni either mark that list
 * as due or fill it at once. Tables() fills a due list on first access, and RefreshTables does the
 * reading, so the server is asked only when the names are needed.
 */
#include "source/SourceSchemaOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "source/DBConnection.h"
#include "source/DBDictionary.h"
#include "source/DBObjectFactory.h"

namespace rowspill {

TSourceSchemaOptions::TSourceSchemaOptions(TDBObjectFactory* factory)
    : factory_(factory != nullptr ? factory : CurrentSourceDBObjectFactory()) {
  // Without any factory the schema stays empty and the list is never due, so Tables() returns an
  // empty list.
  if (factory_ == nullptr) return;
  SourceSchema = factory_->GetDictionary().GetDefaultSchema();
  // Option objects are made by name long before (and without) a logon, for
  // instance when a session is made only to compare it; the list waits for
  // a connection instead of failing the construction.
  tablesDue_ = factory_->GetConnection().Connected();
}

const TStringList& TSourceSchemaOptions::Tables() {
  if (tablesDue_) RefreshTables();
  return tables_;
}

void TSourceSchemaOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SourceSchema", SourceSchema);
  ini.WriteBool(section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  SourceSchema = ini.ReadString(section, "SourceSchema", "");
  if (SourceSchema.empty()) SourceSchema = ini.ReadString(section, "Schema", "");
  ShowViews = ini.ReadBool(section, "ShowViews", false);
  // An open connection defers the listing. A closed connection lists now, and so does a null
  // factory, which raises EDatabaseError.
  if (factory_ != nullptr && factory_->GetConnection().Connected()) {
    tablesDue_ = true;
    return;
  }
  RefreshTables();
}

bool TSourceSchemaOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  if (o == nullptr) throw EInvalidCast();
  return SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

void TSourceSchemaOptions::RefreshTables() {
  if (factory_ == nullptr) throw EDatabaseError("Connection is not open");
  TDBDictionary& dictionary = factory_->GetDictionary();
  TStringList names = dictionary.GetTables(SourceSchema);
  if (ShowViews)
    for (const std::string& view : dictionary.GetViews(SourceSchema)) names.Add(view);
  tables_.Assign(names);
  tablesDue_ = false;
}

}  // namespace rowspill
