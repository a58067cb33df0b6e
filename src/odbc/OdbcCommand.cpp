/*
 * Runs one parameterised statement on a short-lived statement handle from the connection's free
 * connection. Each value is bound as UTF-16 text or as NULL, and the affected rows of all results
 * the statement produces are summed. TStatement frees its handle on every exit path, including the
 * exceptions Raise throws. Raise turns the statement's diagnostics into an EDatabaseError and
 * marks that connection lost when the state says so.
 */
#include "odbc/OdbcCommand.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/TextCodec.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcError.h"

namespace rowspill::odbc {

namespace {

// Beyond this many characters a text goes as a long value (nvarchar(max)).
constexpr size_t kLongTextChars = 4000;

class TStatement {
 public:
  explicit TStatement(TOdbcConnection& connection) : handle_(static_cast<SQLHSTMT>(connection.NewStatementHandle())) {}
  ~TStatement() {
    SQLFreeStmt(handle_, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  SQLHSTMT Handle() const { return handle_; }

 private:
  SQLHSTMT handle_;
};

[[noreturn]] void Raise(TOdbcConnection& connection, SQLHSTMT stmt, const std::string& fallback) {
  const TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt);
  if (IsConnectionLost(d.SqlState)) connection.MarkLost();
  const std::string text = d.ErrorText.empty() ? d.Text : d.ErrorText;
  throw EDatabaseError(text.empty() ? fallback : WithoutVendorPrefix(text));
}

}  // namespace

int64_t ExecuteWithParameters(TOdbcConnection& connection, const std::string& sql,
                              const std::vector<std::optional<std::string>>& values) {
  // FreeConnection returns this connection unless it holds a pending result, such as an open
  // TOdbcBatch; in that case the spare connection runs the statement.
  TOdbcConnection& free = connection.FreeConnection();
  TStatement stmt(free);
  // The buffers must stay put until the statement has run.
  std::vector<std::string> texts(values.size());
  std::vector<SQLLEN> lengths(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    // A NULL is bound with column size 1 and no buffer; only the SQL_NULL_DATA indicator is read.
    if (!values[i]) {
      lengths[i] = SQL_NULL_DATA;
      SQLRETURN rc = SQLBindParameter(stmt.Handle(), number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                      nullptr, 0, &lengths[i]);
      if (!Succeeded(rc)) Raise(free, stmt.Handle(), "Cannot bind a parameter");
      continue;
    }
    Utf8ToUtf16(*values[i], false, texts[i]);
    // chars counts UTF-16 units: abc gives 6 bytes, 3 units. For example, 4001 units bind as
    // SQL_WLONGVARCHAR and 4000 as SQL_WVARCHAR.
    const size_t chars = texts[i].size() / 2;
    lengths[i] = static_cast<SQLLEN>(texts[i].size());
    const SQLSMALLINT sqlType = chars > kLongTextChars ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    SQLRETURN rc = SQLBindParameter(stmt.Handle(), number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                    std::max<SQLULEN>(1, chars), 0, texts[i].data(), lengths[i], &lengths[i]);
    if (!Succeeded(rc)) Raise(free, stmt.Handle(), "Cannot bind a parameter");
  }
  SQLRETURN rc = SQLExecDirect(stmt.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                               static_cast<SQLINTEGER>(sql.size()));
  // SQL_NO_DATA, such as an UPDATE that matches no rows, returns 0 without reading any counts.
  if (rc == SQL_NO_DATA) return 0;
  if (!Succeeded(rc)) Raise(free, stmt.Handle(), "The statement failed");
  int64_t affected = 0;
  for (;;) {
    SQLLEN rows = -1;
    // Only positive counts are added, so -1 from a statement without a count changes nothing; for
    // example, counts 3, -1 and 2 give 5.
    if (Succeeded(SQLRowCount(stmt.Handle(), &rows)) && rows > 0) affected += rows;
    rc = SQLMoreResults(stmt.Handle());
    if (rc == SQL_NO_DATA) break;
    // A failure in a later statement raises even after earlier ones succeeded, and their rows are
    // not returned.
    if (!Succeeded(rc)) Raise(free, stmt.Handle(), "The statement failed");
  }
  return affected;
}

}  // namespace rowspill::odbc
