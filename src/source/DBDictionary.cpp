/*
 * Answers dictionary questions about the source database by querying it. The base class reads the
 * data-access layer's catalogue rowsets, and the SQL Server class overrides the table description
 * and column types with INFORMATION_SCHEMA and the sys views. Every query goes through the
 * connection given to SetConnection, and Conn throws when none is set. Table descriptions are
 * built as name=value lists in TTableInfo with "-1"/"0" flags, and TFieldInfo reads one column's
 * entries back out. NewDBDictionary picks the class by the provider's type prefix and accepts only
 * the SQL Server prefix.
 */
#include "source/DBDictionary.h"

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "dialects/DBHelper.h"
#include "odbc/OdbcCatalog.h"
#include "odbc/OdbcQuery.h"
#include "services/Log.h"
#include "source/DBConnection.h"

namespace rowspill {

namespace {

std::string Text(odbc::TOdbcQuery& q, const char* column) {
  // Columns are looked up by name, so column order in the queries does not matter. A missing
  // column raises an error instead of reading as empty.
  int i = q.FieldIndex(column);
  if (i < 0) throw EDatabaseError(std::string("Field '") + column + "' not found");
  return std::string(q.AsText(i));
}

void AppendIndexColumn(TTableInfo& info, const std::string& index, const std::string& column) {
  // Called once per index-column row, in row order: rows (IX, a) then (IX, b) give "IX=a,b", so
  // the column order follows the order the rows arrive in.
  std::string existing = info.IndexColumns.Values(index);
  info.IndexColumns.SetValue(index, existing.empty() ? column : existing + "," + column);
}

// Names reach the server only as string literals made by odbc::SqlNString, never spliced in raw.
std::string Literal(const std::string& name) { return odbc::SqlNString(name); }

// Declared type text of one INFORMATION_SCHEMA.COLUMNS row.
std::string DeclaredType(const std::string& dataType, const std::string& precision, const std::string& scale,
                         const std::string& length, bool decimalByContains) {
  std::string t = LowerCase(dataType);
  // With decimalByContains, any type name containing "decimal" or "numeric" counts. GetTableInfo
  // passes true and GetDBFieldTypes false. Example: "NUMERIC" with precision 10 and scale 2 gives
  // "numeric(10,2)".
  bool isDecimal = decimalByContains
                       ? (t.find("decimal") != std::string::npos || t.find("numeric") != std::string::npos)
                       : (t == "decimal" || t == "numeric");
  if (isDecimal) return t + "(" + precision + "," + scale + ")";
  // Length -1 is how INFORMATION_SCHEMA reports a max type, so "nvarchar" with -1 becomes
  // "nvarchar(MAX)".
  if (t == "varchar" || t == "nvarchar" || t == "varbinary") return t + "(" + (length == "-1" ? "MAX" : length) + ")";
  if (t == "char" || t == "nchar") return t + "(" + length + ")";
  // Any other type, such as int or datetime2, is returned without size or precision.
  return t;
}

}  // namespace

// ---- TFieldInfo ----

TFieldInfo TFieldInfo::FromTableInfo(const TTableInfo& info, const std::string& column) {
  TFieldInfo f;
  f.Name = column;
  f.DBType = info.ColumnTypes.Values(column);
  // Only the exact text "-1" counts as true for each flag.
  f.NotNull = info.NotNull.Values(column) == "-1";
  f.PrimaryKey = info.PrimaryKeys.Values(column) == "-1";
  f.Identity = info.Identities.Values(column) == "-1";
  f.Default = Trim(info.Defaults.Values(column));
  return f;
}

// ---- TDBDictionary ----

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDBConnection* connection) {
  connection_ = connection;
  // The helper is rebuilt on every call. A null connection still gets the SQL Server helper, so
  // name quoting works before any connection is set.
  helper_ = NewDBHelper(connection != nullptr ? connection->ProviderName : std::string("SQL Server"));
}

TDBConnection& TDBDictionary::Conn() const {
  if (connection_ == nullptr) throw EDatabaseError("Connection is not open");
  return *connection_;
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
  // Falls back to a temporary SQL Server helper when SetConnection was never called.
  return helper_ ? helper_->QualifiedCatalogName(schema, table) : TMsSqlDBHelper().QualifiedCatalogName(schema, table);
}

std::string TDBDictionary::GetSelectSql(const std::string& schema, const std::string& table) const {
  return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const {
  return "drop table " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetDatabaseName() const { return connection_ ? connection_->Database : std::string(); }

bool TDBDictionary::HasSchemas() const {
  std::string p = connection_ ? connection_->ProviderName : std::string("SQL Server");
  // Decided by provider name only: just these three report no schemas, and a null connection
  // counts as SQL Server.
  return !(p == "Access" || p == "SQLite" || p == "DBF");
}

void TDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  odbc::TRestrictions r = {{"TABLE_SCHEMA", MetaName(schema)}, {"TABLE_NAME", MetaName(table)}};
  {
    auto q = odbc::OpenCatalog(Conn().Odbc(), "Indexes", r);
    for (; q->Active() && !q->Eof(); q->Next()) {
      // A UNIQUE value that does not parse as a boolean counts as non-unique.
      bool unique = TryStrToBool(Text(*q, "UNIQUE")).value_or(false);
      info.IndexKinds.SetValue(Text(*q, "INDEX_NAME"), unique ? "UNIQUE" : "NON_UNIQUE");
    }
  }
  auto q = odbc::OpenCatalog(Conn().Odbc(), "IndexColumns", r);
  for (; q->Active() && !q->Eof(); q->Next()) AppendIndexColumn(info, Text(*q, "INDEX_NAME"), Text(*q, "COLUMN_NAME"));
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  GlobalLog().Info("TDBDictionary.GetTableInfo: " + MetaName(schema) + "." + MetaName(table));
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->Table = table;
  odbc::TRestrictions r = {{"TABLE_SCHEMA", MetaName(schema)}, {"TABLE_NAME", MetaName(table)}};
  {
    auto q = odbc::OpenCatalog(Conn().Odbc(), "Columns", r);
    for (; q->Active() && !q->Eof(); q->Next()) {
      std::string name = Text(*q, "COLUMN_NAME");
      std::string t = LowerCase(Text(*q, "DATA_TYPE"));
      std::string length = Text(*q, "DATA_LENGTH");
      std::string type;
      if (t == "decimal" || t == "numeric") {
        type = t + "(" + Text(*q, "DATA_PRECISION") + "," + Text(*q, "DATA_SCALE") + ")";
      } else if (t == "varchar" || t == "nvarchar" || t == "varchar2" || t == "nvarchar2" || t == "vargraphic" ||
                 t == "varbinary") {
        type = t + "(" + (length == "-1" ? "MAX" : length) + ")";
      } else if (t == "char" || t == "nchar") {
        type = t + "(" + length + ")";
      } else {
        type = t;
      }
      info->Columns.Add(name);
      info->ColumnTypes.SetValue(name, type);
      // NULLABLE "0" means the column rejects nulls. Any other text, "1" or empty, is stored as
      // "0", meaning nullable.
      info->NotNull.SetValue(name, Text(*q, "NULLABLE") == "0" ? "-1" : "0");
      info->Defaults.SetValue(name, Text(*q, "DEFAULT_VALUE"));
    }
  }
  ReadIndexes(schema, table, *info);
  // The hook is a no-op here and lets a subclass add to the finished description.
  AfterTableInfo(schema, table, *info);
  return info;
}

TStringList TDBDictionary::GetUniqueColumns(const std::string& schema, const std::string& table) {
  // A throwaway description: only its two index lists get filled.
  TTableInfo scratch;
  ReadIndexes(schema, table, scratch);
  TStringList result;
  for (int i = 0; i < scratch.IndexKinds.Count(); ++i) {
    if (scratch.IndexKinds.ValueFromIndex(i) != "UNIQUE") continue;
    std::string columns = scratch.IndexColumns.Values(scratch.IndexKinds.Names(i));
    // Multi-column unique indexes are skipped because their columns are unique only together:
    // "U1=a,b" adds nothing, "U2=c" adds c. A column with two single-column unique indexes is
    // added twice.
    if (!columns.empty() && columns.find(',') == std::string::npos) result.Add(columns);
  }
  return result;
}

// ---- TUniDBDictionary ----

std::string TUniDBDictionary::GetDBName() const {
  // Example: user sa, server db1, port 1433, database Sales give "sa@db1:1433:Sales". With no
  // database, the trailing colon of "sa@db1:1433:" is cut, and port 0 is left out.
  if (connection_ == nullptr) return {};
  std::string name;
  if (!connection_->Username.empty()) name += connection_->Username + "@";
  if (!connection_->Server.empty()) name += connection_->Server + ":";
  if (connection_->Port > 0) name += std::to_string(connection_->Port) + ":";
  if (!connection_->Database.empty()) name += connection_->Database;
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::unique_ptr<odbc::TOdbcQuery> TUniDBDictionary::NewQuery() const {
  // The query refers to the connection's ODBC object, so it must be closed before the connection
  // is released.
  return std::make_unique<odbc::TOdbcQuery>(&Conn().Odbc());
}

TStringList TUniDBDictionary::Collect(const std::string& sql, const std::string& column) {
  auto q = NewQuery();
  q->SQL = sql;
  q->Open();
  TStringList result;
  for (; q->Active() && !q->Eof(); q->Next()) result.Add(Text(*q, column.c_str()));
  return result;
}

TStringList TUniDBDictionary::ReadTableNames(const std::string& schema, const std::string& type) {
  // The catalogue is restricted to the connection's database as well as the schema and the table
  // type.
  auto q = odbc::OpenCatalog(Conn().Odbc(), "Tables",
                             {{"TABLE_CATALOG", Conn().Database}, {"TABLE_SCHEMA", MetaName(schema)},
                              {"TABLE_TYPE", type}});
  TStringList result;
  for (; q->Active() && !q->Eof(); q->Next()) result.Add(Text(*q, "TABLE_NAME"));
  return result;
}

TStringList TUniDBDictionary::GetTables(const std::string& schema) { return ReadTableNames(schema, "TABLE"); }

TStringList TUniDBDictionary::GetViews(const std::string& schema) { return ReadTableNames(schema, "VIEW"); }

int TUniDBDictionary::GetServerVersion() {
  auto q = NewQuery();
  q->SQL = "select @@version";
  q->Open();
  // An empty result leaves the banner empty, which yields 0.
  std::string banner = (q->Active() && !q->Eof()) ? std::string(q->AsText(0)) : std::string();
  const std::string product = "Microsoft SQL Server";
  size_t p = banner.find(product);
  if (p == std::string::npos) return 0;
  size_t start = p + product.size();
  size_t dash = banner.find('-', start);
  if (dash == std::string::npos) return 0;
  // Example: "Microsoft SQL Server  2000 - 8.00..." yields 2000. Text between the name and the
  // dash that is not only a number, such as "2019 (RTM)", yields 0.
  return StrToIntDef(Trim(banner.substr(start, dash - start)), 0);
}

TStringList TUniDBDictionary::GetDatabases() {
  return Collect("SELECT name AS DATABASENAME FROM master.dbo.sysdatabases", "DATABASENAME");
}

// ---- TMsSqlDBDictionary ----

TStringList TMsSqlDBDictionary::GetSchemas() {
  // Schemas whose names start with "db_" are filtered out by the server.
  return Collect("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where left(schema_name,3)<>'db_'",
                 "SCHEMA_NAME");
}

TStringList TMsSqlDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  auto q = NewQuery();
  q->SQL =
      "SELECT COLUMN_NAME, DATA_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE, CHARACTER_MAXIMUM_LENGTH FROM "
      "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
      Literal(schema) + " and TABLE_NAME =" + Literal(table);
  q->Open();
  TStringList result;
  for (; q->Active() && !q->Eof(); q->Next()) {
    // Each entry is name=declared type, for example "Price=decimal(10,2)".
    result.Add(Text(*q, "COLUMN_NAME") + "=" +
               DeclaredType(Text(*q, "DATA_TYPE"), Text(*q, "NUMERIC_PRECISION"), Text(*q, "NUMERIC_SCALE"),
                            Text(*q, "CHARACTER_MAXIMUM_LENGTH"), false));
  }
  return result;
}

std::unique_ptr<TTableInfo> TMsSqlDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  GlobalLog().Info("TMsSqlDBDictionary.GetTableInfo: " + schema + "." + table);
  // Only a banner that reads as 2000 gets the generic catalogue description; any other value, 0
  // included, uses the queries below. That costs one extra query on every call.
  if (GetServerVersion() == 2000) return TDBDictionary::GetTableInfo(schema, table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->Table = table;
  {
    auto q = NewQuery();
    q->SQL =
        "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, NUMERIC_PRECISION, NUMERIC_SCALE, "
        "CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
        Literal(schema) + " and TABLE_NAME =" + Literal(table);
    q->Open();
    for (; q->Active() && !q->Eof(); q->Next()) {
      std::string name = Text(*q, "COLUMN_NAME");
      info->Columns.Add(name);
      info->ColumnTypes.SetValue(
          name, DeclaredType(Text(*q, "DATA_TYPE"), Text(*q, "NUMERIC_PRECISION"), Text(*q, "NUMERIC_SCALE"),
                             Text(*q, "CHARACTER_MAXIMUM_LENGTH"), true));
      info->NotNull.SetValue(name, Text(*q, "IS_NULLABLE") == "NO" ? "-1" : "0");
      // The raw default text is kept; TFieldInfo trims it when it reads the column.
      info->Defaults.SetValue(name, Text(*q, "COLUMN_DEFAULT"));
    }
  }
  {
    auto q = NewQuery();
    q->SQL =
        "select i.is_unique,i.is_primary_key, i.name as IndexName, o.name as TableName,  co.[name] as ColumnName "
        "from sys.indexes i  join sys.objects o on i.object_id = o.object_id join sys.schemas s on s.schema_id = "
        "o.schema_id join sys.index_columns ic on ic.object_id = i.object_id  and ic.index_id = i.index_id join "
        "sys.columns co on co.object_id = i.object_id  and co.column_id = ic.column_id where "
        "ic.is_included_column = 0 and s.name=" +
        Literal(schema) + " " + "and o.name=" + Literal(table);
    q->Open();
    for (; q->Active() && !q->Eof(); q->Next()) {
      std::string column = Text(*q, "ColumnName");
      // Primary-key columns are only marked in PrimaryKeys, and their index never enters
      // IndexColumns or IndexKinds. A primary key on (a, b) marks both a and b.
      if (TryStrToBool(Text(*q, "is_primary_key")).value_or(false)) {
        info->PrimaryKeys.SetValue(column, "-1");
      } else {
        std::string index = Text(*q, "IndexName");
        AppendIndexColumn(*info, index, column);
        info->IndexKinds.SetValue(index,
                                  TryStrToBool(Text(*q, "is_unique")).value_or(false) ? "UNIQUE" : "NON_UNIQUE");
      }
    }
  }
  {
    auto q = NewQuery();
    q->SQL =
        "select c.name as column_name from sys.objects o inner join sys.columns c on o.object_id = c.object_id "
        "join sys.schemas s on s.schema_id = o.schema_id where c.is_identity = 1 and s.name=" +
        Literal(schema) + " " + "and o.name=" + Literal(table);
    q->Open();
    for (; q->Active() && !q->Eof(); q->Next()) info->Identities.SetValue(Text(*q, "column_name"), "-1");
  }
  // Unlike the generic path, AfterTableInfo is not called here.
  return info;
}

std::unique_ptr<TDBDictionary> NewDBDictionary(TDBConnection* connection) {
  // A null connection is treated as SQL Server. The dictionary then has no connection, and every
  // query raises "Connection is not open".
  std::string prefix = DBTypePrefix(connection != nullptr ? connection->ProviderName : std::string("SQL Server"));
  if (prefix != "MsSql") {
    // The message names the unit and class that would serve the prefix: prefix P gives
    // "UPDBDictionary.TPDBDictionary".
    std::string qualified = "U" + prefix + "DBDictionary.T" + prefix + "DBDictionary";
    GlobalLog().Error("Can not find class type: " + qualified);
    throw EConvertError("Can not find class type: " + qualified);
  }
  auto d = std::make_unique<TMsSqlDBDictionary>();
  d->SetConnection(connection);
  return d;
}

}  // namespace rowspill
