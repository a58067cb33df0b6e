/*
 * Fills the ODBC parameters from the connection's fields and the current configuration, then opens
 * it.
 */
#include "source/DBConnection.h"

#include "services/AppConfig.h"

namespace rowspill {

void TDBConnection::Connect() {
  const TAppConfig& config = AppConfig();
  odbc::TConnectParams p;
  p.Driver = config.OdbcDriver;
  p.Server = Server;
  p.Port = Port;
  p.Database = Database;
  // Only "auServer" sends the user and password; any other value, even an empty one, uses
  // integrated security.
  p.IntegratedSecurity = Authentication != "auServer";
  if (!p.IntegratedSecurity) {
    p.User = Username;
    p.Password = Password;
  }
  p.ConnectTimeoutSeconds = config.ConnectTimeout;
  p.QueryTimeoutSeconds = config.QueryTimeout;
  p.StallTimeoutSeconds = config.StallTimeout;
  p.PacketSize = config.PacketSize;
  odbc_.Params = p;
  odbc_.Open();
}

void TDBConnection::Disconnect() { odbc_.Close(); }

}  // namespace rowspill
