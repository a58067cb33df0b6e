/*
 * Keeps the SQL destination choices (database type, schema, table, mode, update key) and saves and
 * loads them as strings in one ini section. It creates a TSqlWriter and, in ConfigWriter, copies
 * the choices into the destination table structure before handing the writer a pointer to it.
 * CreateWriter must run before ConfigWriter.
 */
#include "writers/formats/sql/SqlExportOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "dialects/DBHelper.h"
#include "writers/formats/sql/SqlWriter.h"

namespace rowspill {

void TSqlExportOptions::SetDestDBType(const std::string& type) {
  destDBType_ = type;
  // An empty type clears the structure's database type; otherwise the structure gets DBTypePrefix
  // of the type.
  DestTableStruct().SetDBType(type.empty() ? std::string() : DBTypePrefix(type));
}

void TSqlExportOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "DestDBType", destDBType_);
  ini.WriteString(section, "DestSchema", DestSchema);
  ini.WriteString(section, "DestTable", DestTable);
  ini.WriteString(section, "DestMode", DestMode);
  ini.WriteString(section, "DestUpdateKey", DestUpdateKey);
}

void TSqlExportOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  // Goes through the setter so the structure's database type follows the loaded value.
  SetDestDBType(ini.ReadString(section, "DestDBType", ""));
  DestSchema = ini.ReadString(section, "DestSchema", "");
  DestTable = ini.ReadString(section, "DestTable", "");
  DestMode = ini.ReadString(section, "DestMode", "");
  DestUpdateKey = ini.ReadString(section, "DestUpdateKey", "");
}

void TSqlExportOptions::CreateWriter() { SetWriter(std::make_unique<TSqlWriter>()); }

std::string TSqlExportOptions::ModeWord(const std::string& mode) {
  const std::string m = LowerCase(mode);
  if (m == "update") return "Update";
  if (m == "insert") return "Insert";
  if (m == "upsert") return "Upsert";
  // Any other text, empty included, gives "Replace", which TSqlCreator builds as an insert.
  return "Replace";
}

void TSqlExportOptions::ConfigWriter() {
  auto* w = dynamic_cast<TSqlWriter*>(Writer());
  // ConfigWriter needs the writer made by CreateWriter; any other writer raises EInvalidCast.
  if (!w) throw EInvalidCast();
  TTableStruct& st = DestTableStruct();
  // Applied again here, so the structure matches the chosen type even if it changed after
  // SetDestDBType.
  st.SetDBType(destDBType_.empty() ? std::string() : DBTypePrefix(destDBType_));
  st.Schema = DestSchema;
  st.Table = DestTable;
  st.Mode = ModeWord(DestMode);
  st.UpdateKey = DestUpdateKey;
  // The writer keeps only a pointer; these options own the structure and must outlive the writer's
  // work.
  w->SetTableStruct(&st);
}

}  // namespace rowspill
