// Rewrites one T-SQL statement (as split by SqlLexer) into SQLite SQL, and
// classifies statements the session answers itself (SET options, USE,
// DECLARE, variable assignment, transactions). Works on tokens, never on raw
// text, so names, strings and comments cannot be mistaken for syntax.
//
// Result columns of a top-level SELECT that are expressions get a generated
// alias "<name>\x01<type>" so that the session can send SQL Server's column
// name (empty for an unnamed expression) and type; see SplitColumnAlias.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SqlLexer.h"

namespace rowspill::sampleserver {

// An error SQL Server would raise for the statement, with its number.
struct TSqlError {
  int Number;
  std::string Message;
  int Severity = 16;
};

enum class TStatementKind {
  Query,        // returns rows (SELECT, WITH ... SELECT)
  Insert,
  Update,
  Delete,
  Ddl,          // CREATE/DROP/ALTER/TRUNCATE: run, no row count
  SetOption,    // SET NOCOUNT ON, SET FMTONLY OFF, ...
  SetVariable,  // SET @v = expr
  Declare,
  Use,
  Begin, Commit, Rollback,
  Print,
  Exec,         // EXEC procedure [@name =] value, ...
  Ignored,      // accepted and done (SAVE TRAN ...)
  If,           // IF [NOT] EXISTS (query) statement [ELSE statement]
};

struct TVariableDecl {
  std::string Name;      // upper-case, with '@'
  std::string Type;      // SQL Server type text
  std::string InitSql;   // SQLite expression, empty when none
};

struct TExternalSchema {
  std::string Database;
  std::string Schema;
  std::string Alias;  // "db.schema", the name it is attached under
};

struct TStatement {
  TStatementKind Kind = TStatementKind::Query;
  std::string Sql;  // SQLite text (Query/Insert/Update/Delete/Ddl)
  std::string OptionName;   // SetOption: upper-case words before the value
  std::string OptionValue;  // SetOption: upper-case value ("ON", "4096")
  std::string Database;     // Use
  std::string Variable;     // SetVariable
  std::string ExprSql;      // SetVariable/Print: SQLite expression
  std::vector<TVariableDecl> Declarations;
  std::string Procedure;  // Exec: lower-case name without schema
  std::vector<std::pair<std::string, std::string>> Arguments;  // Exec: name (may be empty), SQLite expression
  std::vector<TExternalSchema> ExternalSchemas;
  bool ReferencesCatalog = false;
  // If: ExprSql is the condition; Branches[0] runs when it holds,
  // Branches[1] (when present) otherwise.
  std::vector<TStatement> Branches;
};

struct TTranslateContext {
  std::string CurrentDatabase;
  // True for a database folder that exists (case-insensitive name).
  std::function<bool(const std::string&)> DatabaseExists;
  // The declared type of a session variable, empty when undeclared.
  std::function<std::string(const std::string&)> VariableType;
  // True for a column name declared with a character type in the current
  // database (and with no other type anywhere): "+" next to it joins text.
  std::function<bool(const std::string&)> IsTextColumn;
  // The declared type of a column name when all tables agree, else empty;
  // types MIN/MAX/SUM/AVG over that column as SQL Server does.
  std::function<std::string(const std::string&)> ColumnType;
  std::string VersionBanner;
  int Spid = 51;
  int PacketSize = 4096;  // the connection's granted packet size (@@PACKSIZE)
};

// Throws TSqlError.
TStatement TranslateStatement(const TTokenList& tokens, const TTranslateContext& context);

// Splits a generated alias into the column name to send and the type hint.
void SplitColumnAlias(const std::string& alias, std::string& name, std::string& typeHint);

}  // namespace rowspill::sampleserver
