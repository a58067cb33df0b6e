// The ODBC catalogue procedures the FreeTDS driver calls for SQLTables,
// SQLColumns, SQLStatistics and SQLPrimaryKeys (sp_tables, sp_columns,
// sp_statistics, sp_pkeys), written as SQLite queries over the catalogue
// tables of Catalog.h. Result columns carry their SQL Server types in the
// "<name>\x01<type>" alias form the session understands.
#pragma once

#include <string>
#include <vector>

namespace rowspill::sampleserver {

struct TCatalogProcedure {
  std::string Sql;                      // SQLite text using @PARAMETER names
  std::vector<std::string> Parameters;  // upper-case names in call order
};

// The procedure of that (lower-case) name; false when there is none.
bool FindCatalogProcedure(const std::string& name, TCatalogProcedure& out);

}  // namespace rowspill::sampleserver
