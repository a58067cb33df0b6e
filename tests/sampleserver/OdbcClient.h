// A minimal ODBC client for the sample-server tests: connects through
// unixODBC and the FreeTDS driver, runs statements and collects every result
// as text, so a test can compare what a real driver reads. Values are
// fetched as SQL_C_WCHAR and converted to UTF-8; NULL is std::nullopt.
// Throws TOdbcError (with SQLSTATE and the server's native error number).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rowspill::test {

struct TOdbcError : std::runtime_error {
  TOdbcError(const std::string& message, std::string state, long native)
      : std::runtime_error(message), State(std::move(state)), Native(native) {}
  std::string State;
  long Native;
};

using TCell = std::optional<std::string>;
using TRow = std::vector<TCell>;

struct TResult {
  std::vector<std::string> Columns;
  std::vector<SQLSMALLINT> Types;  // SQL data types as the driver reports them
  std::vector<TRow> Rows;
  SQLLEN RowCount = -1;  // SQLRowCount after the result
};

class TOdbcConnection {
 public:
  explicit TOdbcConnection(const std::string& connectionString);
  ~TOdbcConnection();
  TOdbcConnection(const TOdbcConnection&) = delete;
  TOdbcConnection& operator=(const TOdbcConnection&) = delete;

  // SQLExecDirect; returns every result (row sets and row counts) in order.
  // timeoutSeconds > 0 sets SQL_ATTR_QUERY_TIMEOUT (the driver then sends
  // ATTENTION and fails with SQLSTATE HYT00).
  std::vector<TResult> Execute(const std::string& sql, int timeoutSeconds = 0);
  // The first result's rows (convenience).
  std::vector<TRow> Query(const std::string& sql);
  // A single value.
  TCell Scalar(const std::string& sql);
  // SQLPrepare + bound text parameters + SQLExecute (FreeTDS sends RPC).
  std::vector<TRow> QueryPrepared(const std::string& sql, const std::vector<std::string>& params);
  // SQLExecDirect with bound text parameters (no prepare step).
  std::vector<TRow> QueryDirect(const std::string& sql, const std::vector<std::string>& params);

  // Starts a statement and reads only n rows, then cancels it (SQLCancel
  // sends ATTENTION).
  std::vector<TRow> FetchSomeAndCancel(const std::string& sql, int n);

  // ODBC catalogue functions (the driver calls sp_tables, sp_columns, ...).
  std::vector<TRow> Tables(const std::string& schema, const std::string& tableType);
  std::vector<TRow> Columns(const std::string& schema, const std::string& table);
  std::vector<TRow> PrimaryKeys(const std::string& schema, const std::string& table);

  SQLHDBC Handle() const { return dbc_; }

 private:
  std::vector<TResult> Collect(SQLHSTMT stmt);

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Describes the first diagnostic record of a handle.
TOdbcError OdbcDiagnostic(SQLSMALLINT type, SQLHANDLE handle, const std::string& what);

}  // namespace rowspill::test
