#include "Catalog.h"

#include <cctype>
#include <stdexcept>

#include "SqlType.h"

namespace rowspill::sampleserver {
namespace {

// Names compare without regard to case, as under SQL Server's default
// collation, so "WHERE TABLE_NAME = 'orders'" finds Orders.
const char* const kCatalogDdl = R"SQL(
CREATE TABLE sys.schemas(name sysname COLLATE NOCASE, schema_id int, principal_id int);
CREATE TABLE sys.objects(name sysname COLLATE NOCASE, object_id int, principal_id int, schema_id int,
  parent_object_id int, type char(2), type_desc nvarchar(60), create_date datetime,
  modify_date datetime, is_ms_shipped bit, is_published bit, is_schema_published bit);
CREATE TABLE sys.tables(name sysname COLLATE NOCASE, object_id int, principal_id int, schema_id int,
  parent_object_id int, type char(2), type_desc nvarchar(60), create_date datetime,
  modify_date datetime, is_ms_shipped bit);
CREATE TABLE sys.views(name sysname COLLATE NOCASE, object_id int, principal_id int, schema_id int,
  parent_object_id int, type char(2), type_desc nvarchar(60), create_date datetime,
  modify_date datetime, is_ms_shipped bit);
CREATE TABLE sys.columns(object_id int, name sysname COLLATE NOCASE, column_id int, system_type_id tinyint,
  user_type_id int, max_length smallint, precision tinyint, scale tinyint,
  collation_name sysname COLLATE NOCASE, is_nullable bit, is_ansi_padded bit, is_rowguidcol bit,
  is_identity bit, is_computed bit, default_object_id int);
CREATE TABLE sys.indexes(object_id int, name sysname COLLATE NOCASE, index_id int, type tinyint,
  type_desc nvarchar(60), is_unique bit, data_space_id int, ignore_dup_key bit,
  is_primary_key bit, is_unique_constraint bit, fill_factor tinyint, is_padded bit,
  is_disabled bit, is_hypothetical bit, allow_row_locks bit, allow_page_locks bit,
  has_filter bit);
CREATE TABLE sys.index_columns(object_id int, index_id int, index_column_id int,
  column_id int, key_ordinal tinyint, partition_ordinal tinyint, is_descending_key bit,
  is_included_column bit);
CREATE TABLE sys.types(name sysname COLLATE NOCASE, system_type_id tinyint, user_type_id int,
  schema_id int, max_length smallint, precision tinyint, scale tinyint, is_nullable bit,
  is_user_defined bit);
CREATE TABLE sys.databases(name sysname COLLATE NOCASE, database_id int, create_date datetime,
  compatibility_level tinyint, collation_name sysname COLLATE NOCASE, state tinyint, state_desc nvarchar(60));
CREATE TABLE sys.sysdatabases(name sysname COLLATE NOCASE, dbid smallint, sid varbinary(85), mode smallint,
  status int, status2 int, crdate datetime, reserved datetime, category int, cmptlevel tinyint,
  filename nvarchar(260), version smallint);
CREATE TABLE INFORMATION_SCHEMA.SCHEMATA(CATALOG_NAME nvarchar(128) COLLATE NOCASE, SCHEMA_NAME nvarchar(128) COLLATE NOCASE,
  SCHEMA_OWNER nvarchar(128) COLLATE NOCASE, DEFAULT_CHARACTER_SET_CATALOG varchar(6),
  DEFAULT_CHARACTER_SET_SCHEMA varchar(3), DEFAULT_CHARACTER_SET_NAME nvarchar(128) COLLATE NOCASE);
CREATE TABLE INFORMATION_SCHEMA.TABLES(TABLE_CATALOG nvarchar(128) COLLATE NOCASE, TABLE_SCHEMA nvarchar(128) COLLATE NOCASE,
  TABLE_NAME sysname COLLATE NOCASE, TABLE_TYPE varchar(10));
CREATE TABLE INFORMATION_SCHEMA.VIEWS(TABLE_CATALOG nvarchar(128) COLLATE NOCASE, TABLE_SCHEMA nvarchar(128) COLLATE NOCASE,
  TABLE_NAME sysname COLLATE NOCASE, VIEW_DEFINITION nvarchar(4000), CHECK_OPTION varchar(7),
  IS_UPDATABLE varchar(2));
CREATE TABLE INFORMATION_SCHEMA.COLUMNS(TABLE_CATALOG nvarchar(128) COLLATE NOCASE, TABLE_SCHEMA nvarchar(128) COLLATE NOCASE,
  TABLE_NAME sysname COLLATE NOCASE, COLUMN_NAME sysname COLLATE NOCASE, ORDINAL_POSITION int, COLUMN_DEFAULT nvarchar(4000),
  IS_NULLABLE varchar(3), DATA_TYPE nvarchar(128) COLLATE NOCASE, CHARACTER_MAXIMUM_LENGTH int,
  CHARACTER_OCTET_LENGTH int, NUMERIC_PRECISION tinyint, NUMERIC_PRECISION_RADIX smallint,
  NUMERIC_SCALE int, DATETIME_PRECISION smallint, CHARACTER_SET_CATALOG sysname COLLATE NOCASE,
  CHARACTER_SET_SCHEMA sysname COLLATE NOCASE, CHARACTER_SET_NAME sysname COLLATE NOCASE, COLLATION_CATALOG sysname COLLATE NOCASE,
  COLLATION_SCHEMA sysname COLLATE NOCASE, COLLATION_NAME sysname COLLATE NOCASE, DOMAIN_CATALOG sysname COLLATE NOCASE,
  DOMAIN_SCHEMA sysname COLLATE NOCASE, DOMAIN_NAME sysname COLLATE NOCASE);
)SQL";

// Every table the DDL creates; FillCatalog empties each one before refilling, so the list must
// match kCatalogDdl.
const char* const kCatalogTables[] = {
    "sys.schemas", "sys.objects", "sys.tables", "sys.views", "sys.columns", "sys.indexes",
    "sys.index_columns", "sys.types", "sys.databases", "sys.sysdatabases",
    "INFORMATION_SCHEMA.SCHEMATA", "INFORMATION_SCHEMA.TABLES", "INFORMATION_SCHEMA.VIEWS",
    "INFORMATION_SCHEMA.COLUMNS"};

// Reported as the collation of every database and of every character column except xml.
const char* const kCollationName = "SQL_Latin1_General_CP1_CI_AS";
const char* const kCreateDate = "2024-01-01 00:00:00.000";

// sqlite3_exec runs every statement in the text, which the multi-statement DDL needs; the first
// error stops it and is thrown after the error text is freed.
void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw std::runtime_error("catalogue: " + msg);
  }
}

// Doubles embedded double quotes, e.g. a"b becomes "a""b", so a schema or table name can be
// spliced in as an identifier.
std::string Quote(const std::string& name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// A prepared INSERT with positional binding helpers.
class TInserter {
 public:
  // One placeholder per column; SQLite rejects a count that differs from the table's columns at
  // prepare time, and that becomes a throw.
  TInserter(sqlite3* db, const std::string& table, int columns) {
    std::string sql = "INSERT INTO " + table + " VALUES(";
    for (int i = 0; i < columns; ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("catalogue: ") + sqlite3_errmsg(db));
    }
  }
  ~TInserter() { sqlite3_finalize(stmt_); }
  TInserter(const TInserter&) = delete;
  TInserter& operator=(const TInserter&) = delete;

  // Each bind takes the next position, so calls must follow the table's column order;
  // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as name + ".mdf" may die
  // right after.
  TInserter& Text(const std::string& v) {
    sqlite3_bind_text(stmt_, ++index_, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TInserter& Int(long long v) {
    sqlite3_bind_int64(stmt_, ++index_, v);
    return *this;
  }
  TInserter& Null() {
    sqlite3_bind_null(stmt_, ++index_);
    return *this;
  }
  // Resetting and clearing lets the same statement serve the next row, with the position back at
  // the first parameter and any unbound parameter NULL.
  void Run() {
    sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    index_ = 0;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

struct TColumnInfo {
  int Id;
  std::string Name;
  std::string Declared;
  bool NotNull;
  std::string Default;
  bool HasDefault;
  int PkOrder;
};

std::vector<TColumnInfo> ReadColumns(sqlite3* db, const std::string& schema,
                                     const std::string& table) {
  std::vector<TColumnInfo> cols;
  sqlite3_stmt* s = nullptr;
  const std::string sql = "PRAGMA " + Quote(schema) + ".table_info(" + Quote(table) + ")";
  // A table or schema that cannot be prepared gives an empty column list.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return cols;
  while (sqlite3_step(s) == SQLITE_ROW) {
    TColumnInfo c;
    // table_info counts from 0; SQL Server column ids count from 1.
    c.Id = sqlite3_column_int(s, 0) + 1;
    c.Name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const auto* type = sqlite3_column_text(s, 2);
    c.Declared = type ? reinterpret_cast<const char*>(type) : "";
    c.NotNull = sqlite3_column_int(s, 3) != 0;
    // A NULL dflt_value means no default, which differs from a default whose text is empty.
    c.HasDefault = sqlite3_column_type(s, 4) != SQLITE_NULL;
    c.Default = c.HasDefault ? reinterpret_cast<const char*>(sqlite3_column_text(s, 4)) : "";
    c.PkOrder = sqlite3_column_int(s, 5);
    cols.push_back(c);
  }
  sqlite3_finalize(s);
  return cols;
}

// SQL Server shows defaults wrapped in parentheses, numbers twice: ((0)).
std::string ServerDefault(const std::string& d) {
  std::string v = d;
  while (v.size() >= 2 && v.front() == '(' && v.back() == ')') v = v.substr(1, v.size() - 2);
  // An empty value counts as non-numeric and comes out as ().
  bool numeric = !v.empty();
  for (char c : v) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) numeric = false;
  }
  return numeric ? "((" + v + "))" : "(" + v + ")";
}

TSqlType TypeOf(const std::string& declared) {
  TSqlType t;
  if (!ParseSqlType(declared, t)) {
    // Columns declared with SQLite's own words keep a usable description.
    std::string u;
    for (char c : declared) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // INT is tested first, so a name holding both INT and DOUB counts as BigInt; Length -1 below
    // marks the unlimited (max) width.
    if (u.find("INT") != std::string::npos) t.Id = TSqlTypeId::BigInt;
    else if (u.find("REAL") != std::string::npos || u.find("FLOA") != std::string::npos ||
             u.find("DOUB") != std::string::npos) t.Id = TSqlTypeId::Float;
    else if (u.find("BLOB") != std::string::npos) {
      t.Id = TSqlTypeId::VarBinary;
      t.Length = -1;
    } else {
      t.Id = TSqlTypeId::NVarChar;
      t.Length = -1;
    }
  }
  return t;
}

}  // namespace

// The DDL writes sys.schemas and similar names, which SQLite reads as schema.table, so databases
// named sys and INFORMATION_SCHEMA must already be attached; an existing table makes this throw.
void CreateCatalogTables(sqlite3* db) { Exec(db, kCatalogDdl); }

void FillCatalog(sqlite3* db, const std::string& databaseName,
                 const std::vector<std::string>& schemas,
                 const std::vector<std::string>& databases) {
  // The wipe and the refill sit in one savepoint and take effect together at RELEASE.
  Exec(db, "SAVEPOINT catalogue");
  for (const char* t : kCatalogTables) Exec(db, std::string("DELETE FROM ") + t);

  {
    TInserter sysdb(db, "sys.sysdatabases", 12);
    TInserter dbs(db, "sys.databases", 7);
    // Database ids start at 1 in the order the names are given.
    int id = 1;
    for (const auto& name : databases) {
      sysdb.Text(name).Int(id).Null().Int(0).Int(0).Int(0).Text(kCreateDate).Text(kCreateDate)
          .Int(0).Int(150).Text(name + ".mdf").Int(904).Run();
      dbs.Text(name).Int(id).Text(kCreateDate).Int(150).Text(kCollationName).Int(0)
          .Text("ONLINE").Run();
      ++id;
    }
  }

  TInserter schemata(db, "INFORMATION_SCHEMA.SCHEMATA", 6);
  TInserter sysSchemas(db, "sys.schemas", 3);
  std::vector<std::pair<std::string, int>> schemaIds;
  // dbo always takes id 1; other listed schemas take 5, 6 and so on in list order, after the fixed
  // ids of guest, INFORMATION_SCHEMA and sys. E.g. {sales, dbo, hr} gives sales 5, dbo 1, hr 6.
  int nextSchemaId = 5;
  for (const auto& s : schemas) {
    int id;
    if (s == "dbo") {
      id = 1;
    } else {
      id = nextSchemaId++;
    }
    schemaIds.emplace_back(s, id);
  }
  // allSchemas adds dbo at the front when absent, plus the fixed built-in schemas; only schemaIds,
  // the listed ones, are scanned for objects below.
  std::vector<std::pair<std::string, int>> allSchemas = schemaIds;
  bool hasDbo = false;
  for (const auto& s : schemas) hasDbo = hasDbo || s == "dbo";
  if (!hasDbo) allSchemas.insert(allSchemas.begin(), {"dbo", 1});
  for (const auto& fixed : std::vector<std::pair<std::string, int>>{
           {"guest", 2}, {"INFORMATION_SCHEMA", 3}, {"sys", 4}, {"db_owner", 16384},
           {"db_accessadmin", 16385}, {"db_securityadmin", 16386}, {"db_ddladmin", 16387},
           {"db_backupoperator", 16389}, {"db_datareader", 16390}, {"db_datawriter", 16391},
           {"db_denydatareader", 16392}, {"db_denydatawriter", 16393}}) {
    allSchemas.push_back(fixed);
  }
  for (const auto& [name, id] : allSchemas) {
    // User schemas other than dbo (ids 5 to 16383) are owned by dbo; dbo, the ids 2 to 4 and the
    // ids from 16384 own themselves.
    schemata.Text(databaseName).Text(name).Text(id < 16384 && id != 1 && id > 4 ? "dbo" : name)
        .Text("NULL").Null().Text("iso_1").Run();
    // principal_id is 1 for every schema.
    sysSchemas.Text(name).Int(id).Int(1).Run();
  }

  TInserter tables(db, "INFORMATION_SCHEMA.TABLES", 4);
  TInserter views(db, "INFORMATION_SCHEMA.VIEWS", 6);
  TInserter columns(db, "INFORMATION_SCHEMA.COLUMNS", 23);
  TInserter objects(db, "sys.objects", 12);
  TInserter sysTables(db, "sys.tables", 10);
  TInserter sysViews(db, "sys.views", 10);
  TInserter sysColumns(db, "sys.columns", 15);
  TInserter indexes(db, "sys.indexes", 17);
  TInserter indexColumns(db, "sys.index_columns", 8);

  // Each table or view adds 16 before use, across all schemas in turn, so the first object gets
  // 1013578665 and the second 1013578681.
  int objectId = 1013578649;
  for (const auto& [schema, schemaId] : schemaIds) {
    struct TObject {
      std::string Name, Type, Sql;
    };
    std::vector<TObject> objs;
    {
      sqlite3_stmt* s = nullptr;
      // ESCAPE makes _ literal, so only names starting sqlite_ are dropped; ordering by rowid
      // fixes the order object ids are handed out in.
      const std::string sql = "SELECT name, type, sql FROM " + Quote(schema) +
                              ".sqlite_master WHERE type IN ('table','view') AND name NOT LIKE "
                              "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid";
      // A schema whose sqlite_master cannot be read contributes no objects.
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) continue;
      while (sqlite3_step(s) == SQLITE_ROW) {
        // sqlite_master's sql may be NULL; it becomes an empty string here.
        const auto* sqlText = sqlite3_column_text(s, 2);
        objs.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                        sqlText ? reinterpret_cast<const char*>(sqlText) : ""});
      }
      sqlite3_finalize(s);
    }
    for (const auto& o : objs) {
      objectId += 16;
      const bool isView = o.Type == "view";
      // Type codes are padded to two characters to fill the char(2) column.
      const std::string type = isView ? "V " : "U ";
      const std::string typeDesc = isView ? "VIEW" : "USER_TABLE";
      objects.Text(o.Name).Int(objectId).Null().Int(schemaId).Int(0).Text(type).Text(typeDesc)
          .Text(kCreateDate).Text(kCreateDate).Int(0).Int(0).Int(0).Run();
      (isView ? sysViews : sysTables).Text(o.Name).Int(objectId).Null().Int(schemaId).Int(0)
          .Text(type).Text(typeDesc).Text(kCreateDate).Text(kCreateDate).Int(0).Run();
      if (isView) {
        tables.Text(databaseName).Text(schema).Text(o.Name).Text("VIEW").Run();
        // The definition is cut at 4000 bytes to fit the declared nvarchar(4000).
        views.Text(databaseName).Text(schema).Text(o.Name).Text(o.Sql.substr(0, 4000))
            .Text("NONE").Text("NO").Run();
      } else {
        tables.Text(databaseName).Text(schema).Text(o.Name).Text("BASE TABLE").Run();
      }
      std::string upperSql;
      for (char c : o.Sql) upperSql += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Searched in the uppercased CREATE text, so any letter case of AUTOINCREMENT counts.
      const bool autoIncrement = upperSql.find("AUTOINCREMENT") != std::string::npos;

      const auto cols = ReadColumns(db, schema, o.Name);
      int pkColumns = 0;
      for (const auto& c : cols) pkColumns += c.PkOrder > 0 ? 1 : 0;
      for (const auto& c : cols) {
        TSqlType t = TypeOf(c.Declared);
        std::string upperDecl;
        for (char ch : c.Declared) upperDecl += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Besides a parsed identity, a column is identity when the table uses AUTOINCREMENT and it
        // is the single key column declared exactly INTEGER in any case; id INTEGER PRIMARY KEY
        // AUTOINCREMENT qualifies, id INT PRIMARY KEY does not.
        const bool identity = t.Identity || (autoIncrement && c.PkOrder > 0 && pkColumns == 1 &&
                                             upperDecl == "INTEGER");
        // A rowid primary key can never be NULL, whatever its declaration says.
        const bool nullable = !c.NotNull && c.PkOrder == 0;
        // Binds must follow the 23 INFORMATION_SCHEMA.COLUMNS columns in order, from catalog name
        // through the three domain columns.
        columns.Text(databaseName).Text(schema).Text(o.Name).Text(c.Name).Int(c.Id);
        if (c.HasDefault) columns.Text(ServerDefault(c.Default)); else columns.Null();
        columns.Text(nullable ? "YES" : "NO").Text(t.BaseName());
        if (t.IsCharacter() || t.IsBinary()) {
          // text and image report 2147483647 characters, ntext 1073741823, xml -1, and other types
          // their parsed length, which is -1 for max.
          long long chars = t.Id == TSqlTypeId::Text || t.Id == TSqlTypeId::Image ? 2147483647LL
                            : t.Id == TSqlTypeId::NText                           ? 1073741823LL
                            : t.Id == TSqlTypeId::Xml                             ? -1
                                                                                  : t.Length;
          // Unicode types double the byte count, e.g. nvarchar(50) gives 50 characters and 100
          // octets; -1 stays -1.
          long long octets = chars < 0 ? -1 : (t.IsUnicode() ? chars * 2 : chars);
          // ntext reports 2147483646 octets whatever IsUnicode says.
          if (t.Id == TSqlTypeId::NText) octets = 2147483646LL;
          columns.Int(chars).Int(octets);
        } else {
          columns.Null().Null();
        }
        // -1 means not applicable and is written as NULL by intOrNull below.
        int precision = -1, radix = -1, scale = -1, dtPrecision = -1;
        switch (t.Id) {
          case TSqlTypeId::TinyInt: precision = 3; radix = 10; scale = 0; break;
          case TSqlTypeId::SmallInt: precision = 5; radix = 10; scale = 0; break;
          case TSqlTypeId::Int: precision = 10; radix = 10; scale = 0; break;
          case TSqlTypeId::BigInt: precision = 19; radix = 10; scale = 0; break;
          case TSqlTypeId::Decimal:
          case TSqlTypeId::Numeric: precision = t.Precision; radix = 10; scale = t.Scale; break;
          case TSqlTypeId::Money: precision = 19; radix = 10; scale = 4; break;
          case TSqlTypeId::SmallMoney: precision = 10; radix = 10; scale = 4; break;
          // Approximate types use radix 2 and have no scale.
          case TSqlTypeId::Float: precision = 53; radix = 2; break;
          case TSqlTypeId::Real: precision = 24; radix = 2; break;
          case TSqlTypeId::Date: dtPrecision = 0; break;
          case TSqlTypeId::DateTime: dtPrecision = 3; break;
          case TSqlTypeId::SmallDateTime: dtPrecision = 0; break;
          case TSqlTypeId::Time:
          case TSqlTypeId::DateTime2:
          // These three take their precision from the declared fractional scale.
          case TSqlTypeId::DateTimeOffset: dtPrecision = t.Scale; break;
          default: break;
        }
        auto intOrNull = [&](int v) -> TInserter& { return v < 0 ? columns.Null() : columns.Int(v); };
        intOrNull(precision);
        intOrNull(radix);
        intOrNull(scale);
        intOrNull(dtPrecision);
        // xml is character data but gets no character set or collation.
        const bool chars = t.IsCharacter() && t.Id != TSqlTypeId::Xml;
        // Character set catalog and schema are always NULL; the set name is UNICODE or iso_1 for
        // character columns.
        columns.Null().Null();
        if (chars) columns.Text(t.IsUnicode() ? "UNICODE" : "iso_1"); else columns.Null();
        columns.Null().Null();
        if (chars) columns.Text(kCollationName); else columns.Null();
        columns.Null().Null().Null().Run();

        // sys.columns holds 0 where INFORMATION_SCHEMA holds NULL.
        int sysPrecision = precision < 0 ? 0 : precision;
        int sysScale = scale < 0 ? 0 : scale;
        // Date and time types put their fractional digits in scale and a fixed width plus scale+1
        // in precision; e.g. datetime2(7) gives 19+8 = 27, time(0) gives 8 and datetimeoffset(3)
        // gives 26+4 = 30.
        if (dtPrecision >= 0) {
          sysScale = dtPrecision;
          sysPrecision = t.Id == TSqlTypeId::Date ? 10 : t.Id == TSqlTypeId::DateTime ? 23
                         : t.Id == TSqlTypeId::SmallDateTime ? 16 : t.Id == TSqlTypeId::Time ? 8 + (t.Scale ? t.Scale + 1 : 0)
                         : t.Id == TSqlTypeId::DateTime2 ? 19 + (t.Scale ? t.Scale + 1 : 0)
                         : 26 + (t.Scale ? t.Scale + 1 : 0);
        }
        // system_type_id and user_type_id get the same value.
        sysColumns.Int(objectId).Text(c.Name).Int(c.Id).Int(t.SystemTypeId()).Int(t.SystemTypeId())
            .Int(t.MaxBytes()).Int(sysPrecision).Int(sysScale);
        if (chars) sysColumns.Text(kCollationName); else sysColumns.Null();
        // is_ansi_padded is always 1; of the remaining flags only is_identity can be 1.
        sysColumns.Int(nullable ? 1 : 0).Int(1).Int(0).Int(identity ? 1 : 0).Int(0).Int(0).Run();
      }

      // Views get no index rows.
      if (isView) continue;
      // Indexes: SQLite's list, plus the rowid primary key it does not list.
      struct TIndex {
        std::string Name;
        bool Unique;
        bool Primary;
        std::vector<int> Columns;
      };
      std::vector<TIndex> list;
      {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "PRAGMA " + Quote(schema) + ".index_list(" + Quote(o.Name) + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
          while (sqlite3_step(s) == SQLITE_ROW) {
            TIndex ix;
            ix.Name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            ix.Unique = sqlite3_column_int(s, 2) != 0;
            const auto* origin = sqlite3_column_text(s, 3);
            // Origin pk marks an index that SQLite made for a PRIMARY KEY constraint.
            ix.Primary = origin && std::string(reinterpret_cast<const char*>(origin)) == "pk";
            list.push_back(ix);
          }
          sqlite3_finalize(s);
        }
      }
      bool hasPk = false;
      for (auto& ix : list) {
        hasPk = hasPk || ix.Primary;
        sqlite3_stmt* s = nullptr;
        const std::string sql = "PRAGMA " + Quote(schema) + ".index_info(" + Quote(ix.Name) + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
          while (sqlite3_step(s) == SQLITE_ROW) ix.Columns.push_back(sqlite3_column_int(s, 1) + 1);
          sqlite3_finalize(s);
        }
      }
      // The added key lists its columns in key order; its empty name becomes PK_ plus the table
      // name below.
      if (!hasPk && pkColumns > 0) {
        TIndex pk{"", true, true, {}};
        for (int order = 1; order <= pkColumns; ++order) {
          for (const auto& c : cols) {
            if (c.PkOrder == order) pk.Columns.push_back(c.Id);
          }
        }
        list.insert(list.begin(), pk);
      }
      // Primary key first (index 1, clustered), as SQL Server numbers them.
      std::stable_partition(list.begin(), list.end(), [](const TIndex& ix) { return ix.Primary; });
      int indexId = 1;
      int uniqueNo = 0;
      // Without a primary key the table is reported as a heap with index_id 0 and no name; the
      // other indexes then start at 2, leaving 1 unused.
      if (list.empty() || !list.front().Primary) {
        indexes.Int(objectId).Null().Int(0).Int(0).Text("HEAP").Int(0).Int(1).Int(0).Int(0).Int(0)
            .Int(0).Int(0).Int(0).Int(0).Int(1).Int(1).Int(0).Run();
        indexId = 2;
      }
      for (const auto& ix : list) {
        std::string name = ix.Name;
        // Names: the primary key is PK_<table>, SQLite's automatic indexes for UNIQUE become
        // UQ_<table>_n counted per table (e.g. UQ_Orders_1, UQ_Orders_2), and named indexes keep
        // their names.
        if (ix.Primary) name = "PK_" + o.Name;
        else if (name.rfind("sqlite_autoindex_", 0) == 0) name = "UQ_" + o.Name + "_" + std::to_string(++uniqueNo);
        const bool clustered = ix.Primary;
        indexes.Int(objectId).Text(name).Int(indexId).Int(clustered ? 1 : 2)
            .Text(clustered ? "CLUSTERED" : "NONCLUSTERED").Int(ix.Unique ? 1 : 0).Int(1).Int(0)
            .Int(ix.Primary ? 1 : 0).Int(!ix.Primary && ix.Name.rfind("sqlite_autoindex_", 0) == 0 ? 1 : 0)
            .Int(0).Int(0).Int(0).Int(0).Int(1).Int(1).Int(0).Run();
        // The ordinal serves as both index_column_id and key_ordinal; no column is descending or
        // included.
        int ordinal = 0;
        for (int col : ix.Columns) {
          ++ordinal;
          indexColumns.Int(objectId).Int(indexId).Int(ordinal).Int(col).Int(ordinal).Int(0).Int(0)
              .Int(0).Run();
        }
        ++indexId;
      }
    }
  }

  // One row per built-in type, parsed from its widest declaration so MaxBytes gives the full
  // width; each row gets schema_id 4 and is not user-defined.
  TInserter types(db, "sys.types", 9);
  for (const char* name : {"bigint", "binary(8000)", "bit", "char(8000)", "date", "datetime",
                           "datetime2(7)", "datetimeoffset(7)", "decimal(38,38)", "float", "image",
                           "int", "money", "nchar(4000)", "ntext", "numeric(38,38)",
                           "nvarchar(4000)", "real", "smalldatetime", "smallint", "smallmoney",
                           "text", "time(7)", "tinyint", "uniqueidentifier", "varbinary(8000)",
                           "varchar(8000)", "xml"}) {
    TSqlType t;
    ParseSqlType(name, t);
    types.Text(t.BaseName()).Int(t.SystemTypeId()).Int(t.SystemTypeId()).Int(4).Int(t.MaxBytes())
        .Int(t.Precision).Int(t.Scale).Int(1).Int(0).Run();
  }
  // With no outer transaction open, releasing this outermost savepoint commits the whole refill.
  Exec(db, "RELEASE catalogue");
}

}  // namespace rowspill::sampleserver
