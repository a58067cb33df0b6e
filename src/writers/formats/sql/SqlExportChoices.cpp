/*
 * Holds the SQL export page's rules as plain functions: the fixed list of database types, the
 * modes each type offers, when the update key is shown, the mode picked on loading, and the
 * ordered checks that each return a message, or empty when the choices are complete.
 */
#include "writers/formats/sql/SqlExportChoices.h"

#include <algorithm>

#include "base/StrUtils.h"

namespace rowspill {

const std::vector<std::string>& SqlDestDBTypes() {
  static const std::vector<std::string> types = {"Access", "DB2",        "DBF",        "MySQL",
                                                 "Oracle", "PostgreSQL", "SQL Server", "SQLite"};
  return types;
}

std::vector<std::string> SqlModesFor(const std::string& dbType) {
  // These two types are offered no Upsert.
  if (dbType == "Access" || dbType == "DBF") return {"Insert", "Update"};
  return {"Insert", "Update", "Upsert"};
}

bool SqlUpdateKeyShown(const std::string& mode) { return mode == "Update" || mode == "Upsert"; }

std::string SqlModeOnLoad(const std::string& table, const std::string& savedMode,
                          const std::vector<std::string>& offeredModes, const std::string& current) {
  std::string mode = current;
  // With table "t", saved "Upsert" and Access's list, the result is "Insert". With the same table
  // and saved "Update", the saved mode wins. With no table and no offered saved mode, the current
  // mode stays.
  if (!table.empty()) mode = "Insert";
  if (std::find(offeredModes.begin(), offeredModes.end(), savedMode) != offeredModes.end()) mode = savedMode;
  return mode;
}

std::string CheckSqlExportChoices(const TSqlExportChoices& c, bool needsTable) {
  if (Trim(c.DBType).empty()) return "Choice DB Type";
  if (needsTable && Trim(c.Table).empty()) return "Input Table Name";
  // Insert needs no key, so its checks end here.
  if (!SqlUpdateKeyShown(c.Mode)) return std::string();
  if (Trim(c.UpdateKey).empty()) return c.KeyIsTextField ? "Input Update Key" : "Choice Update Key";
  // The key matches a destination column case-insensitively, after trimming.
  for (const std::string& name : c.DestColumns)
    if (SameText(name, Trim(c.UpdateKey))) return std::string();
  return "The update key Must in selected Destination Columns";
}

}  // namespace rowspill
