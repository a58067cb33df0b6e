// Catalogue questions answered from SQL Server's system views, in the shape
// the dictionary expects: the kinds "Tables", "Columns", "Indexes" and
// "IndexColumns", restricted by name=value pairs and read as a query.
// Names reach the server only as N'...' literals with quotes doubled.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "odbc/OdbcQuery.h"

namespace rowspill::odbc {

class TOdbcConnection;

// N'text' with every "'" doubled: a value can never end the literal.
std::string SqlNString(std::string_view text);

using TRestrictions = std::vector<std::pair<std::string, std::string>>;

// Result columns by kind (empty restriction values are ignored):
//   Tables:       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE"/"VIEW")
//   Columns:      TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, POSITION, DATA_TYPE,
//                 DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE (1/0), DEFAULT_VALUE
//   Indexes:      TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, UNIQUE (1/0)
//   IndexColumns: TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION
// Restriction names are result column names. Raises EDatabaseError for an
// unknown kind or restriction, and the server's errors.
std::string CatalogSql(std::string_view kind, const TRestrictions& restrictions);
std::unique_ptr<TOdbcQuery> OpenCatalog(TOdbcConnection& connection, std::string_view kind,
                                        const TRestrictions& restrictions);

}  // namespace rowspill::odbc
