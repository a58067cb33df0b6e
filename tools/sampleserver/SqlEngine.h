// One session's SQLite side: an in-memory main database with the current
// database's schema files ATTACHed under their schema names, the catalogue
// schemas, the T-SQL functions SQLite lacks, and the session's variables.
// Owned by one session; not thread-safe. Several engines may open the same
// files at once (SQLite's locking and a busy timeout serialise writers).
#pragma once

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SqlTranslator.h"

namespace rowspill::sampleserver {

struct TVariable {
  std::string Type;
  sqlite3_value* Value = nullptr;  // owned (sqlite3_value_dup), NULL value when unset
};

class TSqlEngine {
 public:
  explicit TSqlEngine(std::string dataDir);
  ~TSqlEngine();
  TSqlEngine(const TSqlEngine&) = delete;
  TSqlEngine& operator=(const TSqlEngine&) = delete;

  // Makes name the current database. Throws TSqlError 911 when it does not
  // exist. Returns the database's name as stored (its folder's spelling).
  std::string UseDatabase(const std::string& name);
  const std::string& CurrentDatabase() const { return current_; }
  // The stored spelling of a database name, empty when there is none.
  std::string FindDatabase(const std::string& name) const;
  std::vector<std::string> Databases() const;

  // Attaches another database's schema for a three-part name.
  void AttachExternal(const TExternalSchema& schema);
  // Rebuilds the catalogue tables from the attached schemas.
  void RefreshCatalog();
  // See TTranslateContext::IsTextColumn and ColumnType. Cached until
  // ForgetSchema.
  bool IsTextColumn(const std::string& name);
  std::string ColumnType(const std::string& name);
  // Drops cached schema knowledge (after DDL or USE).
  void ForgetSchema() { columnsKnown_ = false; }

  // Prepares translated SQL; throws TSqlError with SQL Server's number.
  sqlite3_stmt* Prepare(const std::string& sql);
  // Binds @variables by name; throws TSqlError 137 for an undeclared one.
  void BindVariables(sqlite3_stmt* stmt);
  // Turns SQLite's error into SQL Server's number and text.
  TSqlError MapError(int rc, const std::string& message) const;
  TSqlError LastError() const;
  void Exec(const std::string& sql);

  void Declare(const TVariableDecl& decl);
  void SetVariable(const std::string& name, sqlite3_value* value);
  // Defines (or redefines) a variable holding an RPC parameter; takes
  // ownership of value.
  void DefineParameter(const std::string& name, const std::string& type, sqlite3_value* value);
  std::string VariableType(const std::string& name) const;
  bool HasVariable(const std::string& name) const { return variables_.count(name) != 0; }
  void ClearVariables();
  // Evaluates a SQLite expression with the session's variables bound.
  // The returned value is owned by the caller (sqlite3_value_free).
  sqlite3_value* Evaluate(const std::string& exprSql);

  // What SUSER_SNAME()/SUSER_NAME() and APP_NAME() answer.
  void SetSessionNames(std::string login, std::string app) {
    login_ = std::move(login);
    app_ = std::move(app);
  }
  const std::string& Login() const { return login_; }
  const std::string& App() const { return app_; }

  sqlite3* Handle() { return db_; }

 private:
  void DetachAll();
  // What the catalogue is made of, as one text beginning with `place` (the
  // current database and the database list); empty when unreadable.
  std::string DeclaredObjects(const std::string& place);

  std::string dataDir_;
  sqlite3* db_ = nullptr;
  std::string current_;
  std::string login_;
  std::string app_;
  std::vector<std::string> schemas_;   // attached schemas of the current database
  std::vector<std::string> external_;  // attached aliases of other databases
  // What the catalog tables were last filled from: the current database,
  // the database list and each schema's schema_version. A query of the
  // catalog fills them again only when that changed.
  std::string catalogKey_;
  std::map<std::string, TVariable> variables_;
  void LearnColumns();
  bool columnsKnown_ = false;
  // Lower-case column name -> its declared SQL Server type when every
  // table declares it alike, else empty; and whether it is always text.
  std::map<std::string, std::pair<std::string, bool>> columns_;
};

}  // namespace rowspill::sampleserver
