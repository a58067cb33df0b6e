// The system catalogue a client expects (master.dbo.sysdatabases,
// INFORMATION_SCHEMA.SCHEMATA/TABLES/COLUMNS, sys.schemas/objects/tables/
// views/columns/indexes/index_columns/databases), materialised as tables in
// the in-memory schemas "sys" and "INFORMATION_SCHEMA" of a session's SQLite
// connection from the declared schema of the current database.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace rowspill::sampleserver {

// Creates the empty catalogue tables; call once per connection, after the
// in-memory databases "sys" and "INFORMATION_SCHEMA" are attached.
void CreateCatalogTables(sqlite3* db);

// Refills every catalogue table. schemas are the attached schema names of
// the current database in attachment order; databases all database names.
void FillCatalog(sqlite3* db, const std::string& databaseName,
                 const std::vector<std::string>& schemas,
                 const std::vector<std::string>& databases);

}  // namespace rowspill::sampleserver
