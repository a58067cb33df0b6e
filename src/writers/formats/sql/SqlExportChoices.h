// The rules of the SQL export page, as functions the wizard's view calls:
// which database types and modes it offers, when the update key is shown,
// the mode chosen on loading, and the checks before moving on (each answer
// is the message to show, empty when the choices are complete).
#pragma once

#include <string>
#include <vector>

#include "base/StringList.h"

namespace rowspill {

// "Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server",
// "SQLite".
const std::vector<std::string>& SqlDestDBTypes();
// "Insert", "Update", "Upsert"; without "Upsert" for "Access" and "DBF".
std::vector<std::string> SqlModesFor(const std::string& dbType);
// The key is shown for "Update" and "Upsert" only.
bool SqlUpdateKeyShown(const std::string& mode);
// The mode selected when options are loaded into the view: "Insert" once a
// table name is set, then the saved mode when the offered list holds it.
std::string SqlModeOnLoad(const std::string& table, const std::string& savedMode,
                          const std::vector<std::string>& offeredModes, const std::string& current);

struct TSqlExportChoices {
  std::string DBType;
  std::string Table;
  std::string Mode;
  std::string UpdateKey;
  // The key is typed (the column map lets the user edit destination
  // names) rather than picked from a list.
  bool KeyIsTextField = false;
  // The destination names of the included columns.
  TStringList DestColumns;
};

// In order: "Choice DB Type", "Input Table Name", "Choice Update Key" or
// "Input Update Key", "The update key Must in selected Destination
// Columns"; empty when all is well. `needsTable` is false for the set view,
// which has no table field.
std::string CheckSqlExportChoices(const TSqlExportChoices& choices, bool needsTable = true);

}  // namespace rowspill
