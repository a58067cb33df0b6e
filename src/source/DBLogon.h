// TDBLogon: the logon service. Owns the one source connection of the
// program, its logon option and the SSH tunnel, and connects by session
// file, by command line or through the interactive dialog that the
// interface installs. Lives from start-up to exit; used from one thread
// (the tunnel's own forwarding thread never calls back into it).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/StringList.h"
#include "source/DBConnection.h"
#include "source/LogonOption.h"
#include "source/SSHTunnel.h"

namespace rowspill {

// The logon option class for a database type ("MsSql", "SQL Server"):
// raises EConvertError "Can not find class type: " + qualified name when
// there is none.
std::unique_ptr<TDBLogonOption> NewDBLogonOption(const std::string& dbType);

class TDBLogon {
 public:
  explicit TDBLogon(std::string dbType = "MsSql");
  ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& DBType() const { return dbType_; }
  TDBConnection& Connection() { return *connection_; }
  TDBLogonOption& LogonOption() { return *option_; }
  TSSHTunnel& Tunnel() { return *tunnel_; }

  // Loads the section, applies it and connects (through the tunnel when the
  // logon uses SSH). Raises EConvertError "Can not via ini login database
  // <db>. " + the error text (". At SSH connect: " for tunnel errors).
  bool LogonByIni(const std::string& fileName, const std::string& section);
  // Raises "Can not via cmd login database <db>. " + the error text.
  bool LogonByCmdLine(const TStringList& params);
  // Runs the dialog the interface installed (LogonDialog); false without one.
  bool ShowLogon();
  // The interactive connect: the logon option as it stands, through the
  // tunnel when it uses SSH. Raises the data-access layer's (or the SSH
  // layer's) own error text; a failure leaves the logon closed. May run on
  // a worker thread while no other thread uses this logon.
  void ConnectByOption();
  // The server's databases, through a connection to the server alone made
  // from the logon option, closed again afterwards. Same threading rule.
  TStringList ListServerDatabases();
  void Logoff();
  bool IsConnected() const { return connection_->Connected(); }
  // Tests the link with the dialect's test query and reconnects when it is
  // gone (reopening a broken SSH tunnel first); a reconnect error goes to
  // ShowError. Returns the connected state.
  bool EnsureConnected();

  // Installed by the interface: shows the logon dialog modally for this
  // logon; returns when it closes.
  std::function<void(TDBLogon&)> LogonDialog;
  // Installed by the interface: shows an error text to the user. Without
  // it the text goes to the "Global" log at error level.
  std::function<void(const std::string&)> ShowError;

 private:
  // Opens the tunnel to the connection's port and points the connection at
  // its local end.
  void StartTunnel();
  // The same, with errors wrapped in the logon's SSH prefix.
  void OpenTunnel(const std::string& errorPrefix);

  std::string dbType_;
  std::unique_ptr<TSSHTunnel> tunnel_;
  std::unique_ptr<TDBLogonOption> option_;
  std::unique_ptr<TDBConnection> connection_;
};

}  // namespace rowspill
