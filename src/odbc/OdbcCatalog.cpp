/*
 * Builds catalogue queries from a fixed table of kinds. Each kind carries a SELECT ending in a
 * WHERE clause, an ORDER BY, and the restriction names it accepts, mapped to the SQL expressions
 * they filter. CatalogSql finds the kind by case-insensitive name, appends one equality per
 * non-empty restriction with its value as an N'...' literal, then appends the ordering.
 * OpenCatalog runs that text as a query on the given connection.
 */
#include "odbc/OdbcCatalog.h"

#include "base/Errors.h"

namespace rowspill::odbc {

namespace {

struct TKindSql {
  std::string_view Kind;
  std::string_view Select;  // ends in a WHERE clause the restrictions extend
  std::string_view Order;
  // Only the names listed here can filter. A result column missing from the list, such as POSITION
  // for Columns, is rejected as a restriction.
  std::vector<std::pair<std::string_view, std::string_view>> Columns;  // restriction -> expression
};

const std::vector<TKindSql>& Kinds() {
  // WHERE 1=1 lets every restriction be appended as AND ... with no first-condition case. Indexes
  // keeps only rows with an index name, and IndexColumns leaves out included columns.
  static const std::vector<TKindSql> kinds = {
      {"Tables",
       "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, "
       "CASE TABLE_TYPE WHEN 'BASE TABLE' THEN 'TABLE' ELSE TABLE_TYPE END AS TABLE_TYPE "
       "FROM INFORMATION_SCHEMA.TABLES WHERE 1=1",
       " ORDER BY TABLE_SCHEMA, TABLE_NAME",
       {{"TABLE_CATALOG", "TABLE_CATALOG"},
        {"TABLE_SCHEMA", "TABLE_SCHEMA"},
        {"TABLE_NAME", "TABLE_NAME"},
        {"TABLE_TYPE", "CASE TABLE_TYPE WHEN 'BASE TABLE' THEN 'TABLE' ELSE TABLE_TYPE END"}}},
      {"Columns",
       "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION AS POSITION, DATA_TYPE, "
       "CHARACTER_MAXIMUM_LENGTH AS DATA_LENGTH, NUMERIC_PRECISION AS DATA_PRECISION, "
       "NUMERIC_SCALE AS DATA_SCALE, CASE IS_NULLABLE WHEN 'YES' THEN 1 ELSE 0 END AS NULLABLE, "
       "COLUMN_DEFAULT AS DEFAULT_VALUE FROM INFORMATION_SCHEMA.COLUMNS WHERE 1=1",
       " ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION",
       {{"TABLE_SCHEMA", "TABLE_SCHEMA"}, {"TABLE_NAME", "TABLE_NAME"}, {"COLUMN_NAME", "COLUMN_NAME"}}},
      {"Indexes",
       "SELECT s.name AS TABLE_SCHEMA, o.name AS TABLE_NAME, i.name AS INDEX_NAME, "
       "CASE WHEN i.is_unique = 1 THEN 1 ELSE 0 END AS [UNIQUE] "
       "FROM sys.indexes i JOIN sys.objects o ON o.object_id = i.object_id "
       "JOIN sys.schemas s ON s.schema_id = o.schema_id WHERE i.name IS NOT NULL",
       " ORDER BY s.name, o.name, i.name",
       {{"TABLE_SCHEMA", "s.name"}, {"TABLE_NAME", "o.name"}, {"INDEX_NAME", "i.name"}}},
      {"IndexColumns",
       "SELECT s.name AS TABLE_SCHEMA, o.name AS TABLE_NAME, i.name AS INDEX_NAME, "
       "co.name AS COLUMN_NAME, ic.key_ordinal AS COLUMN_POSITION "
       "FROM sys.indexes i JOIN sys.objects o ON o.object_id = i.object_id "
       "JOIN sys.schemas s ON s.schema_id = o.schema_id "
       "JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
       "JOIN sys.columns co ON co.object_id = i.object_id AND co.column_id = ic.column_id "
       "WHERE ic.is_included_column = 0",
       " ORDER BY s.name, o.name, i.name, ic.key_ordinal",
       {{"TABLE_SCHEMA", "s.name"}, {"TABLE_NAME", "o.name"}, {"INDEX_NAME", "i.name"}}},
  };
  return kinds;
}

// Compares ASCII letters without regard to case; every other byte, UTF-8 included, must match
// exactly. For example, tables matches Tables.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// For example, O'Brien becomes N'O''Brien'.
std::string SqlNString(std::string_view text) {
  std::string s = "N'";
  for (char c : text) {
    s += c;
    if (c == '\'') s += '\'';
  }
  s += '\'';
  return s;
}

std::string CatalogSql(std::string_view kind, const TRestrictions& restrictions) {
  for (const TKindSql& k : Kinds()) {
    if (!SameAscii(k.Kind, kind)) continue;
    std::string sql(k.Select);
    // Restrictions apply in the caller's order. A repeated name adds a second AND, so two
    // different values for one name match no rows.
    for (const auto& [name, value] : restrictions) {
      // An empty value is skipped before its name is checked, so an unknown restriction with an
      // empty value raises nothing.
      if (value.empty()) continue;
      std::string_view expr;
      for (const auto& [rname, rexpr] : k.Columns)
        if (SameAscii(rname, name)) expr = rexpr;
      if (expr.empty()) throw EDatabaseError("Unknown catalogue restriction " + name + " for " + std::string(kind));
      sql += " AND ";
      sql += expr;
      sql += " = ";
      // For example, Columns with TABLE_NAME = T gives ... WHERE 1=1 AND TABLE_NAME = N'T' ORDER
      // BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION.
      sql += SqlNString(value);
    }
    sql += k.Order;
    return sql;
  }
  throw EDatabaseError("Unknown catalogue kind " + std::string(kind));
}

std::unique_ptr<TOdbcQuery> OpenCatalog(TOdbcConnection& connection, std::string_view kind,
                                        const TRestrictions& restrictions) {
  auto q = std::make_unique<TOdbcQuery>(&connection);
  // An unknown kind or restriction raises here, before the query is opened; server errors come
  // from Open.
  q->SQL = CatalogSql(kind, restrictions);
  q->Open();
  return q;
}

}  // namespace rowspill::odbc
