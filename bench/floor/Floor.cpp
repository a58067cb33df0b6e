// The floor of the client stack: logs on once through the FreeTDS ODBC
// driver with the given packet size, runs each query, reads every row with
// block fetch into bound buffers and discards it. Nothing is converted to
// text beyond what the driver itself does and nothing is written, so the
// time it takes is what any program reading the same results through the
// same driver cannot go below.
//
// Usage: bench_floor [options] QUERY...
//   --server HOST --port N --database DB --user U --password P
//   --packet BYTES   TDS packet size asked for (default 32767; 0: the driver's)
//   --rows N         rows per block fetch (default 1000)
//   --wide           character columns as UTF-16 (SQL_C_WCHAR) instead of UTF-8
// Prints "<rows> rows <seconds> s" on success; exits 1 with the driver's
// message on failure.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  SQLCHAR state[6] = {0}, text[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (handle != nullptr) SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len);
  std::fprintf(stderr, "bench_floor: %s: [%s] %s\n", what, state, text);
  std::exit(1);
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

struct TColumn {
  SQLSMALLINT CType = SQL_C_CHAR;
  SQLLEN Size = 0;  // bytes per row; 0: read with SQLGetData
  std::vector<char> Data;
  std::vector<SQLLEN> Ind;
};

// Bytes to keep per row for a column, and the C type the driver hands it in.
void Choose(TColumn& c, SQLSMALLINT sqlType, SQLULEN size, bool wide) {
  const bool huge = size == 0 || size > 8000;
  switch (sqlType) {
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
      c.CType = SQL_C_SBIGINT; c.Size = 8; return;
    case SQL_BIT: c.CType = SQL_C_BIT; c.Size = 1; return;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: c.CType = SQL_C_DOUBLE; c.Size = 8; return;
    case SQL_DECIMAL: case SQL_NUMERIC: c.CType = SQL_C_CHAR; c.Size = 48; return;
    case SQL_TYPE_DATE: c.CType = SQL_C_TYPE_DATE; c.Size = sizeof(SQL_DATE_STRUCT); return;
    case SQL_TYPE_TIMESTAMP: c.CType = SQL_C_TYPE_TIMESTAMP; c.Size = sizeof(SQL_TIMESTAMP_STRUCT); return;
    case SQL_GUID: c.CType = SQL_C_GUID; c.Size = sizeof(SQLGUID); return;
    case SQL_BINARY: case SQL_VARBINARY:
      c.CType = SQL_C_BINARY; c.Size = huge ? 0 : static_cast<SQLLEN>(size); return;
    case SQL_LONGVARBINARY: c.CType = SQL_C_BINARY; c.Size = 0; return;
    case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
      c.CType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
      c.Size = huge ? 0 : static_cast<SQLLEN>(size) * (wide ? 2 : 4) + 2;
      return;
    default:
      c.CType = wide ? SQL_C_WCHAR : SQL_C_CHAR; c.Size = 0; return;
  }
}

long long Drain(SQLHDBC dbc, const std::string& sql, int blockRows, bool wide) {
  SQLHSTMT stmt = nullptr;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) Fail(SQL_HANDLE_DBC, dbc, "statement");
  if (!Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
    Fail(SQL_HANDLE_STMT, stmt, sql.c_str());
  SQLSMALLINT count = 0;
  SQLNumResultCols(stmt, &count);
  std::vector<TColumn> columns(static_cast<size_t>(count));
  bool perRow = false;
  size_t rowBytes = 0;
  for (SQLSMALLINT i = 0; i < count; ++i) {
    SQLCHAR name[256];
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLen, &type, &size, &digits,
                   &nullable);
    Choose(columns[static_cast<size_t>(i)], type, size, wide);
    perRow = perRow || columns[static_cast<size_t>(i)].Size == 0;
    rowBytes += static_cast<size_t>(columns[static_cast<size_t>(i)].Size) + sizeof(SQLLEN);
  }
  // Values read in pieces need one row per fetch; buffers stay under 8 MiB.
  const size_t rows = perRow ? 1 : std::clamp<size_t>((8u << 20) / std::max<size_t>(rowBytes, 1), 1,
                                                      static_cast<size_t>(blockRows));
  bool binding = true;
  for (size_t i = 0; i < columns.size(); ++i) {
    TColumn& c = columns[i];
    if (c.Size == 0) binding = false;
    if (!binding) {
      c.Data.resize(c.Size == 0 ? 65536 : static_cast<size_t>(c.Size));
      c.Ind.resize(1);
      if (c.Size == 0) c.Size = -1;  // marks a piece-wise column
      continue;
    }
    c.Data.resize(rows * static_cast<size_t>(c.Size));
    c.Ind.resize(rows);
    if (!Ok(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(i + 1), c.CType, c.Data.data(), c.Size, c.Ind.data())))
      Fail(SQL_HANDLE_STMT, stmt, "bind");
    c.Size = -2;  // bound
  }
  SQLULEN fetched = 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  long long total = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt, "fetch");
    total += static_cast<long long>(fetched);
    for (size_t i = 0; i < columns.size(); ++i) {
      TColumn& c = columns[i];
      if (c.Size == -2) continue;
      const auto col = static_cast<SQLUSMALLINT>(i + 1);
      const SQLLEN cap = static_cast<SQLLEN>(c.Data.size());
      // Every piece of a long value, into the same buffer.
      do {
        rc = SQLGetData(stmt, col, c.CType, c.Data.data(), cap, c.Ind.data());
        if (!Ok(rc) && rc != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, stmt, "get data");
      } while (rc == SQL_SUCCESS_WITH_INFO && c.Size == -1);
    }
  }
  while (SQLMoreResults(stmt) != SQL_NO_DATA) {
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  std::string server = "127.0.0.1", port = "1433", database, user, password;
  long packet = 32767;
  int blockRows = 1000;
  bool wide = false;
  std::vector<std::string> queries;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "bench_floor: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--server") server = value();
    else if (a == "--port") port = value();
    else if (a == "--database") database = value();
    else if (a == "--user") user = value();
    else if (a == "--password") password = value();
    else if (a == "--packet") packet = std::atol(value().c_str());
    else if (a == "--rows") blockRows = std::max(1, std::atoi(value().c_str()));
    else if (a == "--wide") wide = true;
    else queries.push_back(a);
  }
  if (queries.empty()) {
    std::fprintf(stderr, "usage: bench_floor --server H --port N --database D --user U --password P "
                         "[--packet BYTES] [--rows N] [--wide] QUERY...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  SQLHENV env = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string cs = "Driver=FreeTDS;Server=" + server + ";Port=" + port + ";Database=" + database + ";UID=" + user +
                   ";PWD=" + password + ";TDS_Version=7.4;ClientCharset=UTF-8;";
  // The FreeTDS driver takes the packet size from its connection string only.
  if (packet > 0) cs += "PacketSize=" + std::to_string(packet) + ";";
  if (!Ok(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT)))
    Fail(SQL_HANDLE_DBC, dbc, "connect");
  long long rows = 0;
  for (const std::string& q : queries) rows += Drain(dbc, q, blockRows, wide);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld rows %.3f s\n", rows, secs);
  return 0;
}
