// TDBConnection: the source database connection as the logon and the
// readers see it: provider name, server, port, database, user name,
// password and the provider option "Authentication" ("auWindows" or
// "auServer"), over our ODBC layer. The driver name and the time-outs come
// from the configuration (AppConfig) at each Connect.
//
// Not thread-safe. Owns its ODBC connection; queries made on it must be
// closed before it is released.
#pragma once

#include <string>

#include "odbc/OdbcConnection.h"

namespace rowspill {

class TDBConnection {
 public:
  std::string ProviderName = "SQL Server";
  std::string Server;
  int Port = 0;  // 0: the driver's default
  std::string Database;
  std::string Username;
  std::string Password;
  // Provider option: "auServer" for SQL Server authentication, anything
  // else means the driver's integrated (Windows) authentication.
  std::string Authentication = "auWindows";
  bool LoginPrompt = false;  // never prompts; kept for the option's sake

  // Opens with the current settings; raises EDatabaseError with the driver's
  // text. A connected connection is closed first.
  void Connect();
  void Disconnect();
  bool Connected() const { return odbc_.Connected(); }

  odbc::TOdbcConnection& Odbc() { return odbc_; }

 private:
  odbc::TOdbcConnection odbc_;
};

}  // namespace rowspill
