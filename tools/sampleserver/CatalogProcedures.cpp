/*
 * Resolves a catalogue procedure name to SQLite query text and the ordered list of parameter names
 * the caller binds. Each query reads the INFORMATION_SCHEMA and sys tables and filters with @NAME
 * parameters. For most of those filters, a NULL argument switches that filter off. Every result
 * column is labelled with its SQL Server type in the "<name>\x01<type>" alias form. The sp_tables,
 * sp_statistics and sp_pkeys texts are constants, while the sp_columns text is assembled on each
 * lookup.
 */
#include "CatalogProcedures.h"

namespace rowspill::sampleserver {
namespace {

// ODBC 3 data type codes of SQL Server types.
const char* const kOdbcType =
    "CASE lower(c.DATA_TYPE) WHEN 'int' THEN 4 WHEN 'bigint' THEN -5 WHEN 'smallint' THEN 5"
    " WHEN 'tinyint' THEN -6 WHEN 'bit' THEN -7 WHEN 'decimal' THEN 3 WHEN 'numeric' THEN 2"
    " WHEN 'money' THEN 3 WHEN 'smallmoney' THEN 3 WHEN 'float' THEN 6 WHEN 'real' THEN 7"
    " WHEN 'char' THEN 1 WHEN 'varchar' THEN 12 WHEN 'text' THEN -1 WHEN 'nchar' THEN -8"
    " WHEN 'nvarchar' THEN -9 WHEN 'ntext' THEN -10 WHEN 'binary' THEN -2 WHEN 'varbinary' THEN -3"
    " WHEN 'image' THEN -4 WHEN 'date' THEN 91 WHEN 'time' THEN 92 WHEN 'datetime' THEN 93"
    " WHEN 'datetime2' THEN 93 WHEN 'smalldatetime' THEN 93 WHEN 'datetimeoffset' THEN -155"
    " WHEN 'uniqueidentifier' THEN -11 WHEN 'xml' THEN -152 ELSE 12 END";

// Built at run time because kOdbcType is spliced in twice. The first copy gives DATA_TYPE. The
// second sits inside SQL_DATA_TYPE, where date and time types get 9 instead and a subtype code
// goes in SQL_DATETIME_SUB. For example, datetime2 gives DATA_TYPE 93, SQL_DATA_TYPE 9 and
// SQL_DATETIME_SUB 3. Any type name not in the list is reported as 12.
std::string ColumnsSql() {
  // PRECISION takes the numeric precision first. Failing that, it takes the character maximum
  // length, with a negative (max) length shown as 0, and then sys.columns.precision. LENGTH
  // likewise maps a negative max_length to 0. The inner joins on schema, object name and column_id
  // = ORDINAL_POSITION supply max_length, precision and system_type_id, so a column with no
  // matching sys.columns row is left out of the result.
  return std::string(
             "SELECT c.TABLE_CATALOG AS \"TABLE_QUALIFIER\x01sysname\", c.TABLE_SCHEMA AS \"TABLE_OWNER\x01sysname\","
             " c.TABLE_NAME AS \"TABLE_NAME\x01sysname\", c.COLUMN_NAME AS \"COLUMN_NAME\x01sysname\", ") +
         kOdbcType + " AS \"DATA_TYPE\x01smallint\","
         " c.DATA_TYPE AS \"TYPE_NAME\x01sysname\","
         " coalesce(c.NUMERIC_PRECISION, CASE WHEN c.CHARACTER_MAXIMUM_LENGTH < 0 THEN 0 ELSE c.CHARACTER_MAXIMUM_LENGTH END,"
         " sc.precision) AS \"PRECISION\x01int\","
         " CASE WHEN sc.max_length < 0 THEN 0 ELSE sc.max_length END AS \"LENGTH\x01int\","
         " coalesce(c.NUMERIC_SCALE, c.DATETIME_PRECISION) AS \"SCALE\x01smallint\","
         " c.NUMERIC_PRECISION_RADIX AS \"RADIX\x01smallint\","
         " CASE c.IS_NULLABLE WHEN 'YES' THEN 1 ELSE 0 END AS \"NULLABLE\x01smallint\","
         " NULL AS \"REMARKS\x01varchar(254)\", c.COLUMN_DEFAULT AS \"COLUMN_DEF\x01nvarchar(4000)\","
         " CASE WHEN lower(c.DATA_TYPE) IN ('date','time','datetime','datetime2','smalldatetime') THEN 9 ELSE " +
         kOdbcType + " END AS \"SQL_DATA_TYPE\x01smallint\","
         " CASE lower(c.DATA_TYPE) WHEN 'date' THEN 1 WHEN 'time' THEN 2 WHEN 'datetime' THEN 3"
         " WHEN 'datetime2' THEN 3 WHEN 'smalldatetime' THEN 3 ELSE NULL END AS \"SQL_DATETIME_SUB\x01smallint\","
         " c.CHARACTER_OCTET_LENGTH AS \"CHAR_OCTET_LENGTH\x01int\", c.ORDINAL_POSITION AS \"ORDINAL_POSITION\x01int\","
         " c.IS_NULLABLE AS \"IS_NULLABLE\x01varchar(254)\", sc.system_type_id AS \"SS_DATA_TYPE\x01tinyint\""
         " FROM INFORMATION_SCHEMA.COLUMNS c"
         " JOIN sys.schemas s ON s.name = c.TABLE_SCHEMA"
         " JOIN sys.objects o ON o.schema_id = s.schema_id AND o.name = c.TABLE_NAME"
         " JOIN sys.columns sc ON sc.object_id = o.object_id AND sc.column_id = c.ORDINAL_POSITION"
         " WHERE (@TABLE_NAME IS NULL OR c.TABLE_NAME LIKE @TABLE_NAME)"
         " AND (@TABLE_OWNER IS NULL OR c.TABLE_SCHEMA LIKE @TABLE_OWNER)"
         " AND (@TABLE_QUALIFIER IS NULL OR c.TABLE_CATALOG LIKE @TABLE_QUALIFIER)"
         " AND (@COLUMN_NAME IS NULL OR c.COLUMN_NAME LIKE @COLUMN_NAME)"
         " ORDER BY c.TABLE_SCHEMA, c.TABLE_NAME, c.ORDINAL_POSITION";
}

// TABLE_TYPE reports every object that is not a view as TABLE. @TABLE_TYPE is searched as
// upper-cased text, so a list such as "'TABLE','VIEW'" matches both kinds, and NULL or an empty
// string disables the filter. ORDER BY 4, 2, 3 sorts by type, then owner, then name.
const char* const kTablesSql =
    "SELECT t.TABLE_CATALOG AS \"TABLE_QUALIFIER\x01sysname\", t.TABLE_SCHEMA AS \"TABLE_OWNER\x01sysname\","
    " t.TABLE_NAME AS \"TABLE_NAME\x01sysname\","
    " CASE t.TABLE_TYPE WHEN 'VIEW' THEN 'VIEW' ELSE 'TABLE' END AS \"TABLE_TYPE\x01varchar(32)\","
    " NULL AS \"REMARKS\x01varchar(254)\""
    " FROM INFORMATION_SCHEMA.TABLES t"
    " WHERE (@TABLE_NAME IS NULL OR t.TABLE_NAME LIKE @TABLE_NAME)"
    " AND (@TABLE_OWNER IS NULL OR t.TABLE_SCHEMA LIKE @TABLE_OWNER)"
    " AND (@TABLE_QUALIFIER IS NULL OR t.TABLE_CATALOG LIKE @TABLE_QUALIFIER)"
    " AND (@TABLE_TYPE IS NULL OR @TABLE_TYPE = '' OR instr(upper(@TABLE_TYPE),"
    "      CASE t.TABLE_TYPE WHEN 'VIEW' THEN 'VIEW' ELSE 'TABLE' END) > 0)"
    " ORDER BY 4, 2, 3";

// @TABLE_NAME has no NULL escape, so a NULL name makes the LIKE unknown and no rows come back. An
// @IS_UNIQUE of 'Y' keeps only unique indexes; any other value keeps all of them. Index type 1 is
// reported as TYPE 1 and every other type as 3. There is one row per key column, ordered by
// NON_UNIQUE, TYPE, INDEX_NAME and SEQ_IN_INDEX.
const char* const kStatisticsSql =
    "SELECT db_name() AS \"TABLE_QUALIFIER\x01sysname\", s.name AS \"TABLE_OWNER\x01sysname\","
    " o.name AS \"TABLE_NAME\x01sysname\", CASE WHEN i.is_unique = 1 THEN 0 ELSE 1 END AS \"NON_UNIQUE\x01smallint\","
    " o.name AS \"INDEX_QUALIFIER\x01sysname\", i.name AS \"INDEX_NAME\x01sysname\","
    " CASE i.type WHEN 1 THEN 1 ELSE 3 END AS \"TYPE\x01smallint\", ic.key_ordinal AS \"SEQ_IN_INDEX\x01smallint\","
    " c.name AS \"COLUMN_NAME\x01sysname\", 'A' AS \"COLLATION\x01char(1)\", NULL AS \"CARDINALITY\x01int\","
    " NULL AS \"PAGES\x01int\", NULL AS \"FILTER_CONDITION\x01varchar(128)\""
    " FROM sys.indexes i JOIN sys.objects o ON o.object_id = i.object_id"
    " JOIN sys.schemas s ON s.schema_id = o.schema_id"
    " JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"
    " JOIN sys.columns c ON c.object_id = i.object_id AND c.column_id = ic.column_id"
    " WHERE o.name LIKE @TABLE_NAME AND (@TABLE_OWNER IS NULL OR s.name LIKE @TABLE_OWNER)"
    " AND (@IS_UNIQUE IS NULL OR @IS_UNIQUE <> 'Y' OR i.is_unique = 1)"
    " ORDER BY 4, 7, 6, 8";

// Unlike the other queries, table and owner are matched with = rather than LIKE, so wildcard
// characters are compared literally. KEY_SEQ is the column's key_ordinal, and rows sort by owner,
// table, then key position.
const char* const kPrimaryKeysSql =
    "SELECT db_name() AS \"TABLE_QUALIFIER\x01sysname\", s.name AS \"TABLE_OWNER\x01sysname\","
    " o.name AS \"TABLE_NAME\x01sysname\", c.name AS \"COLUMN_NAME\x01sysname\","
    " ic.key_ordinal AS \"KEY_SEQ\x01smallint\", i.name AS \"PK_NAME\x01sysname\""
    " FROM sys.indexes i JOIN sys.objects o ON o.object_id = i.object_id"
    " JOIN sys.schemas s ON s.schema_id = o.schema_id"
    " JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"
    " JOIN sys.columns c ON c.object_id = i.object_id AND c.column_id = ic.column_id"
    " WHERE i.is_primary_key = 1 AND o.name = @TABLE_NAME AND (@TABLE_OWNER IS NULL OR s.name = @TABLE_OWNER)"
    " ORDER BY 2, 3, 5";

}  // namespace

// The name is compared exactly and case-sensitively, so callers must lower-case it first. Each
// Parameters list gives the positional order in which call arguments correspond to the @ names.
bool FindCatalogProcedure(const std::string& name, TCatalogProcedure& out) {
  if (name == "sp_tables") {
    out = {kTablesSql, {"@TABLE_NAME", "@TABLE_OWNER", "@TABLE_QUALIFIER", "@TABLE_TYPE"}};
    return true;
  }
  if (name == "sp_columns") {
    out = {ColumnsSql(), {"@TABLE_NAME", "@TABLE_OWNER", "@TABLE_QUALIFIER", "@COLUMN_NAME", "@ODBCVER"}};
    return true;
  }
  if (name == "sp_statistics") {
    out = {kStatisticsSql,
           {"@TABLE_NAME", "@TABLE_OWNER", "@TABLE_QUALIFIER", "@INDEX_NAME", "@IS_UNIQUE", "@ACCURACY"}};
    return true;
  }
  if (name == "sp_pkeys") {
    out = {kPrimaryKeysSql, {"@TABLE_NAME", "@TABLE_OWNER", "@TABLE_QUALIFIER"}};
    return true;
  }
  return false;
}

}  // namespace rowspill::sampleserver
