/*
 * A small ODBC client for the tests. TOdbcConnection allocates the environment and connection
 * handles in its constructor and frees them in its destructor, and each query method keeps its
 * statement handle in a TStmt that frees it on scope exit. Execute sends statement text as UTF-16
 * through SQLExecDirectW, while the parameter, catalogue and cancel methods pass narrow text.
 * Collect walks every result set and fetches each cell as wide characters converted to UTF-8,
 * keeping NULL as std::nullopt. Failing ODBC calls become TOdbcError with the first diagnostic's
 * state and native code, and Query, Scalar and the catalogue helpers keep only the rows of the
 * first result set that has columns.
 */
#include "OdbcClient.h"

#include <functional>
#include <memory>

namespace rowspill::test {
namespace {

// Decodes UTF-8 by its lead byte into a code point, then writes UTF-16, splitting code points at
// or above 0x10000 into a surrogate pair. For example, U+1F600 gives 0xF600 after subtracting
// 0x10000, which becomes 0xD83D and then 0xDE00. Continuation bytes are not checked.
std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else { cp = c & 0x07; extra = 3; }
    ++i;
    // The loop stops at the end of the string, so a cut-off sequence produces a partial code point
    // instead of reading past s.
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// A high surrogate is joined with the next unit, then the code point is encoded in 1 to 4 bytes
// according to its range. For example, U+00E9 becomes 0xC3 0xA9.
std::string ToUtf8(const char16_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = p[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Owns one statement handle and frees it in the destructor, so returns and thrown errors in the
// methods below still release it.
struct TStmt {
  SQLHSTMT Handle = SQL_NULL_HSTMT;
  ~TStmt() {
    if (Handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, Handle);
  }
};

// SQL_NO_DATA counts as success here, because statements that touch no rows, and the end of data,
// report it.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const std::string& what) {
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
  throw OdbcDiagnostic(type, h, what);
}

}  // namespace

// Only the first diagnostic record is read. The message becomes "what: [state] text"; the state
// stays empty when there is no record.
TOdbcError OdbcDiagnostic(SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR text[2048] = {0};
  SQLSMALLINT length = 0;
  std::string message = what;
  if (SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length) == SQL_SUCCESS ||
      length > 0) {
    message += ": [" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(text);
  }
  return TOdbcError(message, reinterpret_cast<char*>(state), native);
}

TOdbcConnection::TOdbcConnection(const std::string& cs) {
  // The ODBC 3 version is set on the environment before the connection handle is allocated from
  // it. Login is limited to 10 seconds.
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(cs.c_str())),
                                        SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  // The diagnostic is read before dbc_ is freed, because it comes from that handle. The destructor
  // does not run after a constructor throws, so both handles are freed here.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    TOdbcError e = OdbcDiagnostic(SQL_HANDLE_DBC, dbc_, "connect");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    throw e;
  }
}

TOdbcConnection::~TOdbcConnection() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::vector<TResult> TOdbcConnection::Collect(SQLHSTMT stmt) {
  std::vector<TResult> results;
  // One buffer of 65536 UTF-16 units is reused for every cell of every result set.
  std::vector<char16_t> buffer(1 << 16);
  for (;;) {
    TResult r;
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, "columns");
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLCHAR name[512] = {0};
      SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &dataType, &size, &digits, &nullable);
      r.Columns.emplace_back(reinterpret_cast<char*>(name));
      r.Types.push_back(dataType);
    }
    if (columns > 0) {
      for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        Check(rc, SQL_HANDLE_STMT, stmt, "fetch");
        TRow row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
          std::u16string value;
          bool isNull = false;
          // SQLGetData is called repeatedly on the same column, and each call returns the next
          // piece. SQL_SUCCESS_WITH_INFO means the piece was truncated and more follows,
          // SQL_SUCCESS ends the value, and SQL_NO_DATA means nothing is left.
          for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN g = SQLGetData(stmt, c, SQL_C_WCHAR, buffer.data(),
                                           static_cast<SQLLEN>(buffer.size() * sizeof(char16_t)), &indicator);
            if (g == SQL_NO_DATA) break;
            Check(g, SQL_HANDLE_STMT, stmt, "get data");
            if (indicator == SQL_NULL_DATA) {
              isNull = true;
              break;
            }
            size_t units;
            // When the remainder does not fit, or its total is unknown, the buffer holds size-1
            // units plus a terminator. For example, a 100000-unit value comes back as 65535 units
            // first, then the remaining 34465 with an exact indicator.
            if (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) >= buffer.size() * sizeof(char16_t)) {
              units = buffer.size() - 1;
            } else {
              units = static_cast<size_t>(indicator) / sizeof(char16_t);
            }
            value.append(buffer.data(), units);
            if (g == SQL_SUCCESS) break;
          }
          if (isNull) row.emplace_back(std::nullopt);
          else row.emplace_back(ToUtf8(value.data(), value.size()));
        }
        r.Rows.push_back(std::move(row));
      }
    }
    // Stores the affected-row count of each result set. SQLMoreResults then advances to the next
    // set, and SQL_NO_DATA ends the loop.
    SQLRowCount(stmt, &r.RowCount);
    results.push_back(std::move(r));
    const SQLRETURN more = SQLMoreResults(stmt);
    if (more == SQL_NO_DATA) break;
    Check(more, SQL_HANDLE_STMT, stmt, "more results");
  }
  return results;
}

std::vector<TResult> TOdbcConnection::Execute(const std::string& sql, int timeoutSeconds) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  // A timeout of zero or less leaves the driver's default in place.
  if (timeoutSeconds > 0) {
    SQLSetStmtAttr(s.Handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
  }
  const std::u16string text = ToUtf16(sql);
  const SQLRETURN rc = SQLExecDirectW(s.Handle, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                                      static_cast<SQLINTEGER>(text.size()));
  // SQL_NO_DATA here means the statement touched no rows. Its results are still collected.
  if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, s.Handle, "execute");
  return Collect(s.Handle);
}

// Results without columns, such as row counts from earlier statements, are skipped. If no result
// set has columns, the result is empty.
std::vector<TRow> TOdbcConnection::Query(const std::string& sql) {
  auto results = Execute(sql);
  for (auto& r : results) {
    if (!r.Columns.empty()) return std::move(r.Rows);
  }
  return {};
}

TCell TOdbcConnection::Scalar(const std::string& sql) {
  auto rows = Query(sql);
  // Throws when there is no row or no column. A NULL first cell is returned as an empty TCell, not
  // treated as an error.
  if (rows.empty() || rows[0].empty()) throw std::runtime_error("no value from: " + sql);
  return rows[0][0];
}

namespace {

// Shared by prepared and direct execution. Each parameter is bound as wide varchar input pointing
// into values and lengths, which stay alive until the rows are collected.
std::vector<TRow> RunWithParameters(SQLHSTMT stmt, const std::string& sql, const std::vector<std::string>& params,
                                    bool prepare, const std::function<std::vector<TResult>(SQLHSTMT)>& collect) {
  if (prepare) {
    Check(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), SQL_HANDLE_STMT,
          stmt, "prepare");
  }
  std::vector<std::u16string> values;
  // Reserving the full size up front means push_back never reallocates. That keeps the data
  // pointers of parameters bound earlier valid.
  values.reserve(params.size());
  std::vector<SQLLEN> lengths(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    values.push_back(ToUtf16(params[i]));
    lengths[i] = static_cast<SQLLEN>(values[i].size() * sizeof(char16_t));
    // Column size is at least 1, because an empty string would otherwise declare size 0.
    Check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                           std::max<SQLULEN>(1, values[i].size()), 0, values[i].data(), lengths[i], &lengths[i]),
          SQL_HANDLE_STMT, stmt, "bind");
  }
  if (prepare) {
    Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "execute");
  } else {
    Check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), SQL_HANDLE_STMT,
          stmt, "execute");
  }
  auto results = collect(stmt);
  for (auto& r : results) {
    if (!r.Columns.empty()) return std::move(r.Rows);
  }
  return {};
}

}  // namespace

std::vector<TRow> TOdbcConnection::QueryPrepared(const std::string& sql, const std::vector<std::string>& params) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  return RunWithParameters(s.Handle, sql, params, true, [this](SQLHSTMT h) { return Collect(h); });
}

std::vector<TRow> TOdbcConnection::QueryDirect(const std::string& sql, const std::vector<std::string>& params) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  return RunWithParameters(s.Handle, sql, params, false, [this](SQLHSTMT h) { return Collect(h); });
}

namespace {

// Casts away const because ODBC's catalogue calls take non-const SQLCHAR*. A temporary such as
// Text("%") lives until the end of the full call expression.
SQLCHAR* Text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

std::vector<TRow> FirstRows(std::vector<TResult> results) {
  for (auto& r : results) {
    if (!r.Columns.empty()) return std::move(r.Rows);
  }
  return {};
}

}  // namespace

std::vector<TRow> TOdbcConnection::Tables(const std::string& schema, const std::string& tableType) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  // The catalog is left null and the table pattern "%" matches every table. tableType is a quoted
  // list such as 'TABLE'.
  Check(SQLTables(s.Handle, nullptr, 0, Text(schema), SQL_NTS, Text("%"), SQL_NTS, Text(tableType), SQL_NTS),
        SQL_HANDLE_STMT, s.Handle, "tables");
  return FirstRows(Collect(s.Handle));
}

std::vector<TRow> TOdbcConnection::Columns(const std::string& schema, const std::string& table) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  Check(SQLColumns(s.Handle, nullptr, 0, Text(schema), SQL_NTS, Text(table), SQL_NTS, Text("%"), SQL_NTS),
        SQL_HANDLE_STMT, s.Handle, "columns");
  return FirstRows(Collect(s.Handle));
}

std::vector<TRow> TOdbcConnection::PrimaryKeys(const std::string& schema, const std::string& table) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  Check(SQLPrimaryKeys(s.Handle, nullptr, 0, Text(schema), SQL_NTS, Text(table), SQL_NTS), SQL_HANDLE_STMT,
        s.Handle, "primary keys");
  return FirstRows(Collect(s.Handle));
}

// Fetches at most n rows and reads only the first column as narrow text of up to 255 bytes; any
// fetch result other than SQL_SUCCESS stops early. Then it cancels the statement with rows still
// pending and closes the cursor.
std::vector<TRow> TOdbcConnection::FetchSomeAndCancel(const std::string& sql, int n) {
  TStmt s;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s.Handle);
  Check(SQLExecDirect(s.Handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
        SQL_HANDLE_STMT, s.Handle, "execute");
  std::vector<TRow> rows;
  for (int i = 0; i < n; ++i) {
    if (SQLFetch(s.Handle) != SQL_SUCCESS) break;
    SQLCHAR buf[256];
    SQLLEN ind = 0;
    SQLGetData(s.Handle, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
    rows.push_back({ind == SQL_NULL_DATA ? TCell() : TCell(reinterpret_cast<char*>(buf))});
  }
  Check(SQLCancel(s.Handle), SQL_HANDLE_STMT, s.Handle, "cancel");
  SQLFreeStmt(s.Handle, SQL_CLOSE);
  return rows;
}

}  // namespace rowspill::test
