#include "odbc/OdbcConnection.h"

#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "odbc/OdbcError.h"
#include "odbc/StallGuard.h"

namespace rowspill::odbc {

namespace {

SQLHENV Environment() {
  // One environment for the process; created on first use, never released
  // (the driver manager tears it down at exit).
  static SQLHENV env = [] {
    SQLHENV h = SQL_NULL_HENV;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
      throw EDatabaseError("Cannot initialise the ODBC driver manager");
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return h;
  }();
  return env;
}

bool IsFreeTds(std::string_view driver) {
  for (size_t i = 0; i + 7 <= driver.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < 7 && same; ++k) {
      char c = driver[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      same = c == "freetds"[k];
    }
    if (same) return true;
  }
  return false;
}

// Characters in a SQL Server logon value (UTF-8 text counted by code points).
size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Values with separators or braces, or blanks at either end, are braced.
// The standard form doubles a "}" inside; the FreeTDS driver keeps doubled
// braces as they are and instead ends a braced value at the "}" that is
// followed by ";", so for it the value goes in unchanged (a value holding
// "};" cannot be passed to it at all; Open refuses those).
void AppendValue(std::string& out, std::string_view name, std::string_view value, bool freeTds) {
  out += name;
  out += '=';
  bool needsBraces = value.find_first_of(";{}=") != std::string_view::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (needsBraces) {
    out += '{';
    for (char c : value) {
      out += c;
      if (c == '}' && !freeTds) out += '}';
    }
    out += '}';
  } else {
    out += value;
  }
  out += ';';
}

}  // namespace

std::string BuildConnectionString(const TConnectParams& p) {
  const bool freeTds = IsFreeTds(p.Driver);
  auto AppendAttribute = [freeTds](std::string& out, std::string_view name, std::string_view value) {
    AppendValue(out, name, value, freeTds);
  };
  std::string s;
  AppendAttribute(s, "Driver", p.Driver);
  AppendAttribute(s, "Server", p.Server);
  // A named instance's port is asked from the server's browser service.
  if (p.Server.find('\\') == std::string::npos && p.Port > 0)
    AppendAttribute(s, "Port", std::to_string(p.Port));
  if (!p.Database.empty()) AppendAttribute(s, "Database", p.Database);
  if (p.IntegratedSecurity) {
    // FreeTDS signs on with the Kerberos ticket when no user name is given;
    // Microsoft's driver needs the attribute.
    if (!freeTds) AppendAttribute(s, "Trusted_Connection", "yes");
  } else {
    AppendAttribute(s, "UID", p.User);
    AppendAttribute(s, "PWD", p.Password);
  }
  AppendAttribute(s, "TDS_Version", "7.4");
  AppendAttribute(s, "ClientCharset", "UTF-8");
  // FreeTDS takes the packet size only from here (it ignores the connection
  // attribute other drivers use, see Open).
  if (freeTds && p.PacketSize > 0) AppendAttribute(s, "PacketSize", std::to_string(p.PacketSize));
  return s;
}

TOdbcConnection::TOdbcConnection() = default;

TOdbcConnection::~TOdbcConnection() { Close(); }

namespace {

void CheckLogonValues(const TConnectParams& p) {
  // A SQL Server logon carries at most 128 characters of user name and of
  // password; the driver would cut a longer one and the server would only
  // say that the login failed.
  if (!p.IntegratedSecurity) {
    if (CharCount(p.Password) > 128)
      throw EDatabaseError("The password is longer than the 128 characters a SQL Server logon accepts");
    if (CharCount(p.User) > 128)
      throw EDatabaseError("The user name is longer than the 128 characters a SQL Server logon accepts");
  }
  if (!IsFreeTds(p.Driver)) return;
  const std::pair<const char*, const std::string*> values[] = {
      {"server name", &p.Server}, {"database name", &p.Database}, {"user name", &p.User}, {"password", &p.Password}};
  for (const auto& [what, value] : values)
    if (value->find("};") != std::string::npos)
      throw EDatabaseError(std::string("The ") + what + " contains \"};\", which the FreeTDS driver cannot take");
}

}  // namespace

void TOdbcConnection::Open() {
  Close();
  CheckLogonValues(Params);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &dbc)))
    RaiseDiagnostics(SQL_HANDLE_ENV, Environment(), "Cannot allocate an ODBC connection");
  dbc_ = dbc;
  if (Params.ConnectTimeoutSeconds > 0) {
    auto t = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Params.ConnectTimeoutSeconds));
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, t, 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, t, 0);
  }
  if (Params.PacketSize > 0 && !IsFreeTds(Params.Driver))
    SQLSetConnectAttr(dbc, SQL_ATTR_PACKET_SIZE,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Params.PacketSize)), 0);
  std::string cs = BuildConnectionString(Params);
  // One connect at a time in the process: the first connect loads the
  // driver, which the driver manager does not guard against a second thread
  // doing the same, and the socket a connect adds is found by comparing the
  // process's sockets before and after.
  static std::mutex connecting;
  std::lock_guard<std::mutex> oneAtATime(connecting);
  const std::set<int> socketsBefore = OpenSockets();
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                  static_cast<SQLSMALLINT>(cs.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  if (!Succeeded(rc)) {
    TDiagnostics d = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    dbc_ = nullptr;
    throw EDatabaseError(d.Text.empty() ? "Unable to connect to data source" : d.Text);
  }
  connected_ = true;
  lost_ = false;
  pendingResults_ = 0;
  // The one socket that connecting added is this connection's.
  socketFd_ = -1;
  for (int fd : OpenSockets()) {
    if (socketsBefore.count(fd) != 0) continue;
    socketFd_ = socketFd_ == -1 ? fd : -2;
  }
  if (socketFd_ < 0) socketFd_ = -1;
}

void TOdbcConnection::Close() {
  spare_.reset();
  if (dbc_ != nullptr) {
    if (connected_) SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    dbc_ = nullptr;
  }
  connected_ = false;
  lost_ = false;
  pendingResults_ = 0;
  socketFd_ = -1;
}

bool TOdbcConnection::Connected() const { return connected_ && !lost_; }

TOdbcConnection& TOdbcConnection::FreeConnection() {
  if (!HasPendingResult()) return *this;
  if (!spare_) spare_ = std::make_unique<TOdbcConnection>();
  if (!spare_->Connected()) {
    spare_->Params = Params;
    spare_->Open();
  }
  return spare_->FreeConnection();
}

void TOdbcConnection::CheckLink() {
  if (dbc_ == nullptr || !connected_) return;
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (Succeeded(SQLGetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
      dead == SQL_CD_TRUE)
    lost_ = true;
}

void* TOdbcConnection::NewStatementHandle() {
  if (!Connected()) throw EDatabaseError("Connection is not open");
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &stmt);
  if (!Succeeded(rc)) RaiseDiagnostics(SQL_HANDLE_DBC, dbc_, "Cannot allocate an ODBC statement");
  if (Params.QueryTimeoutSeconds > 0)
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Params.QueryTimeoutSeconds)), 0);
  return stmt;
}

}  // namespace rowspill::odbc
