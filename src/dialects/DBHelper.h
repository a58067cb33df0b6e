// SQL dialect helpers: how one database type writes identifiers, string
// literals, upserts, date conversions, first-rows queries and large-object
// type names. TDBHelper holds the common behaviour; one subclass per target
// database overrides what differs. Helpers hold no state: any number may
// exist, and the caller owns each helper it creates.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldType.h"

namespace rowspill {

// Runs a statement on a source connection and returns the first column of
// its first row; raises on error. How CanCountRecords reaches a connection.
using TScalarQuery = std::function<std::string(const std::string& sql)>;

// The one identifier-quoting routine of the system. Returns `name` unchanged
// when it already is one or more correctly delimited parts joined by "."
// ("[a]", "[dbo].[t]", "[a]]b]"); otherwise open + name + close with every
// close character inside the name doubled. With the same open and close
// character ('"' or '`') the same rules apply to that character.
std::string QuoteIdentifier(std::string_view name, char open, char close);

class TDBHelper {
 public:
  virtual ~TDBHelper() = default;

  virtual std::string QuoteName(const std::string& name) const { return name; }
  // Every "'" doubled.
  virtual std::string EscapeString(const std::string& text) const;
  // Raises EConvertError "Abstract error" for databases without an upsert.
  virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                   const std::vector<std::string>& valueExprs,
                                   const std::vector<std::string>& columnNames,
                                   const std::string& keyColumn) const;
  virtual std::string GetCurrentTimeExpr() const { return {}; }
  virtual bool NeedStringToDateFunction() const = 0;
  // Raises "Class: <class> Should implement GetStringToDateFunction" when a
  // function is needed and the helper names none.
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  virtual std::string GetCurrentTimeSql() const { return {}; }
  virtual std::string GetTopNSql(const std::string& query, int n) const { (void)n; return query; }
  virtual std::string GetBlobTypeNames() const { return "BLOB"; }
  virtual std::string GetClobTypeNames() const { return "CLOB"; }
  // Whether the data set's own record count may be asked for. `connection`
  // may be empty when no source connection is at hand.
  virtual bool CanCountRecords(const TScalarQuery& connection, const std::string& query) const;
  virtual std::string ClassName() const = 0;

  // QuoteName of the trimmed name, with QuoteName of the trimmed schema and
  // "." in front when the schema is not empty.
  std::string QualifiedName(const std::string& schema, const std::string& name) const;
  // QuoteName of each, joined by "," (no blanks).
  std::string QuoteNameList(const std::vector<std::string>& names) const;
  // A name read from the database's catalogue or a result is the name
  // itself, never already quoted text: it is always delimited, with the
  // closing character doubled (a table may be named "[br]").
  std::string QuoteCatalogName(const std::string& name) const;
  // QualifiedName with QuoteCatalogName for both parts.
  std::string QualifiedCatalogName(const std::string& schema, const std::string& name) const;
  std::string QuoteCatalogNameList(const std::vector<std::string>& names) const;
};

class TMsSqlDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueExprs,
                           const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) const override;
  bool NeedStringToDateFunction() const override { return false; }
  std::string GetCurrentTimeSql() const override { return "select getdate()"; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return "IMAGE, VARBINARY(MAX)"; }
  std::string GetClobTypeNames() const override { return "[N]TEXT, [N]VARCHAR(MAX)"; }
  std::string ClassName() const override { return "TMsSqlDBHelper"; }
};

class TAccessDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  bool NeedStringToDateFunction() const override { return false; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return "OLE Object"; }
  std::string GetClobTypeNames() const override { return "Memo"; }
  std::string ClassName() const override { return "TAccessDBHelper"; }
};

class TSqliteDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueExprs,
                           const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) const override;
  bool NeedStringToDateFunction() const override { return false; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return {}; }
  std::string GetClobTypeNames() const override { return {}; }
  std::string ClassName() const override { return "TSqliteDBHelper"; }
};

class TDBFDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  bool NeedStringToDateFunction() const override { return false; }
  std::string GetBlobTypeNames() const override { return "General"; }
  std::string GetClobTypeNames() const override { return "Memo"; }
  std::string ClassName() const override { return "TDBFDBHelper"; }
};

class TMysqlDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string EscapeString(const std::string& text) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueExprs,
                           const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) const override;
  bool NeedStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string GetCurrentTimeSql() const override { return "select now()"; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return {}; }
  std::string GetClobTypeNames() const override { return "TEXT"; }
  bool CanCountRecords(const TScalarQuery& connection, const std::string& query) const override;
  std::string ClassName() const override { return "TMysqlDBHelper"; }
};

class TOracleDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueExprs,
                           const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) const override;
  std::string GetCurrentTimeExpr() const override { return "sysdate"; }
  bool NeedStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string GetCurrentTimeSql() const override { return "select sysdate from dual"; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return {}; }
  std::string GetClobTypeNames() const override { return {}; }
  bool CanCountRecords(const TScalarQuery& connection, const std::string& query) const override;
  std::string ClassName() const override { return "TOracleDBHelper"; }
};

class TPostgresDBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueExprs,
                           const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) const override;
  bool NeedStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string GetCurrentTimeSql() const override { return "select now()"; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return "BYTEA"; }
  std::string GetClobTypeNames() const override { return "TEXT"; }
  std::string ClassName() const override { return "TPostgresDBHelper"; }
};

class TDB2DBHelper : public TDBHelper {
 public:
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueExprs,
                           const std::vector<std::string>& columnNames,
                           const std::string& keyColumn) const override;
  bool NeedStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string GetCurrentTimeSql() const override { return "select current time from (values 1) as test"; }
  std::string GetTopNSql(const std::string& query, int n) const override;
  std::string GetBlobTypeNames() const override { return {}; }
  std::string GetClobTypeNames() const override { return {}; }
  bool CanCountRecords(const TScalarQuery& connection, const std::string& query) const override;
  std::string ClassName() const override { return "TDB2DBHelper"; }
};

// The database type word of a provider or type name: "MsSql" for names
// holding "sql server", "Postgres", "Mysql", "Sqlite", "DBF", else the name
// unchanged ("MsSql", "Oracle", "Access", "DB2").
std::string DBTypePrefix(const std::string& providerOrType);

// Every helper under its qualified class name ("UMsSqlDBHelper.TMsSqlDBHelper"),
// for the class registry.
struct TDBHelperClass {
  std::string QualifiedName;
  std::function<std::unique_ptr<TDBHelper>()> Create;
};
const std::vector<TDBHelperClass>& DBHelperClasses();

// The helper for a provider or database type name ("SQL Server", "MsSql",
// "MySQL", "Oracle", ...). Raises EConvertError "Can not find class type: "
// + qualified name when there is none.
std::unique_ptr<TDBHelper> NewDBHelper(const std::string& providerOrType);

}  // namespace rowspill
