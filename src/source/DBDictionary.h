// The database dictionary: the server's databases, a database's schemas,
// tables and views, a table's declared column types and its full
// description (TTableInfo). TDBDictionary answers through the data-access
// layer's catalogue; TMsSqlDBDictionary through SQL Server's own views.
//
// Does not own the connection; owns its dialect helper. Every list or
// table description returned is new and belongs to the caller. Names reach
// the server only as quoted literals, so any name is safe to pass.
#pragma once

#include <memory>
#include <string>

#include "base/StringList.h"

namespace rowspill {

class TDBConnection;
class TDBHelper;
namespace odbc {
class TOdbcQuery;
}

// A table's columns, declared types, not-null flags, defaults, primary key,
// identity columns and indexes. Flags are "-1" (true) or "0".
class TTableInfo {
 public:
  std::string Schema;
  std::string Table;
  TStringList Columns;       // names in table order
  TStringList ColumnTypes;   // name=declared type
  TStringList NotNull;       // name=-1 / name=0
  TStringList PrimaryKeys;   // name=-1
  TStringList Identities;    // name=-1
  TStringList Defaults;      // name=default expression
  TStringList IndexColumns;  // index=col1,col2 (primary-key indexes left out)
  TStringList IndexKinds;    // index=UNIQUE / NON_UNIQUE
};

// One column of a table description, as the table creator fills it.
class TFieldInfo {
 public:
  std::string Name;
  std::string DBType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool Identity = false;
  std::string Default;  // trimmed

  // The record of the named column of `info`.
  static TFieldInfo FromTableInfo(const TTableInfo& info, const std::string& column);
};

class TDBDictionary {
 public:
  TDBDictionary();
  virtual ~TDBDictionary();

  virtual void ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void AfterTableInfo(const std::string&, const std::string&, TTableInfo&) {}
  virtual std::string MetaName(const std::string& name) const { return name; }
  virtual std::string GetDBName() const = 0;
  virtual TStringList GetSchemas() = 0;
  virtual std::string GetDefaultSchema() const = 0;
  virtual TStringList GetTables(const std::string& schema) = 0;
  virtual TStringList GetViews(const std::string& schema) = 0;
  virtual TStringList GetDBFieldTypes(const std::string& schema, const std::string& table) = 0;
  // The generic description from the catalogue (no key or identity marks).
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
  // Single columns that carry a unique index of their own.
  virtual TStringList GetUniqueColumns(const std::string& schema, const std::string& table);
  // "drop table " + the quoted table name.
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table) const;

  // Stores the connection and makes the dialect helper of its provider.
  void SetConnection(TDBConnection* connection);
  TDBConnection* Connection() const { return connection_; }
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  // "select * from " + the quoted name.
  std::string GetSelectSql(const std::string& schema, const std::string& table) const;
  std::string GetDatabaseName() const;
  bool HasSchemas() const;

 protected:
  TDBConnection& Conn() const;
  TDBConnection* connection_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
};

class TUniDBDictionary : public TDBDictionary {
 public:
  std::string GetDBName() const override;
  TStringList GetTables(const std::string& schema) override;
  TStringList GetViews(const std::string& schema) override;

  // A query on the connection, owned by the caller.
  std::unique_ptr<odbc::TOdbcQuery> NewQuery() const;
  // The year in the banner of "select @@version" when it stands between
  // "Microsoft SQL Server" and the next "-"; else 0.
  int GetServerVersion();
  TStringList GetDatabases();

 protected:
  TStringList ReadTableNames(const std::string& schema, const std::string& type);
  // The named column of every row of `sql`, in result order.
  TStringList Collect(const std::string& sql, const std::string& column);
};

class TMsSqlDBDictionary : public TUniDBDictionary {
 public:
  TStringList GetSchemas() override;
  std::string GetDefaultSchema() const override { return "dbo"; }
  TStringList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
};

// The dictionary class for a provider name ("SQL Server"), bound to the
// connection. Raises "Can not find class type: ..." for other providers.
std::unique_ptr<TDBDictionary> NewDBDictionary(TDBConnection* connection);

}  // namespace rowspill
