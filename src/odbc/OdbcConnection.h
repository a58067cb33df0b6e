// A connection to a SQL Server database through the ODBC driver manager.
// Not thread-safe: one thread uses a connection and everything made from it.
//
// A TDS connection can carry one pending result at a time. Statements issued
// while a result of this connection is still being read run on a spare
// connection with the same settings, opened on first need and kept until
// Close(): callers never see "connection busy". Session state (temporary
// tables, SET options) is therefore not shared with such statements.
#pragma once

#include <memory>
#include <string>

namespace rowspill::odbc {

struct TConnectParams {
  std::string Driver = "FreeTDS";  // ODBC driver name as registered in odbcinst.ini
  std::string Server;              // host, or host\instance for a named instance
  int Port = 1433;                 // left out for named instances
  std::string Database;
  bool IntegratedSecurity = false;  // the driver's own single sign-on; no user name
  std::string User;
  std::string Password;
  int ConnectTimeoutSeconds = 15;  // 0 = the driver's default
  int QueryTimeoutSeconds = 0;     // per statement; 0 = no limit
  // Once a result's rows stream, the longest wait for more data; 0 = no limit.
  int StallTimeoutSeconds = 300;
  // TDS packet size in bytes to ask for (the server may grant less); 0 leaves
  // the driver's default.
  int PacketSize = 32767;
};

// The driver connection string for the settings. Values that contain
// separators or braces are braced, so no value can add attributes.
std::string BuildConnectionString(const TConnectParams& params);

class TOdbcConnection {
 public:
  TOdbcConnection();
  ~TOdbcConnection();
  TOdbcConnection(const TOdbcConnection&) = delete;
  TOdbcConnection& operator=(const TOdbcConnection&) = delete;

  // Settings used by the next Open(). Changing them does not touch an open link.
  TConnectParams Params;

  // Connects with Params; a connected connection is closed first.
  // Raises EDatabaseError with the driver's text on failure (then closed).
  void Open();
  // Disconnects this connection and its spare. Safe to call when closed.
  void Close();
  // True while connected and no statement has found the link broken.
  bool Connected() const;

  // The connection a new statement must run on: this one when it carries no
  // pending result, else the spare (connected on demand; recursively, so any
  // number of nested readers works). REQUIRES: Connected().
  TOdbcConnection& FreeConnection();

  // --- for the layer's statements only ---
  void* NewStatementHandle();  // an SQLHSTMT with the query time-out applied
  void BeginResult() { ++pendingResults_; }
  void EndResult() { if (pendingResults_ > 0) --pendingResults_; }
  bool HasPendingResult() const { return pendingResults_ > 0; }
  // The socket the driver opened for this connection (-1 when unknown).
  int SocketFd() const { return socketFd_; }
  // Called when the driver reports that the link is gone.
  void MarkLost() { lost_ = true; }
  // After a failure: asks the driver whether the link is dead (some drivers
  // report a dropped link only as a warning) and marks it lost if so.
  void CheckLink();

 private:
  void* dbc_ = nullptr;  // SQLHDBC
  bool connected_ = false;
  bool lost_ = false;
  int pendingResults_ = 0;
  int socketFd_ = -1;
  std::unique_ptr<TOdbcConnection> spare_;
};

}  // namespace rowspill::odbc
