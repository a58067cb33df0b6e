// TDBLogon: the logon service. Owns the one source connection of the
// program, its logon option and the SSH tunnel (when an SSH client is
// installed), and connects by session file, by command line or through the
// interactive dialog that the interface installs. Lives from start-up to
// exit; used from one thread.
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
  // nullptr when no SSH client is installed.
  TSSHTunnel* Tunnel() { return tunnel_.get(); }

  // Loads the section, applies it and connects (through the tunnel when the
  // logon uses SSH). Raises EConvertError "Can not via ini login database
  // <db>. " + the error text (". At SSH connect: " for tunnel errors).
  bool LogonByIni(const std::string& fileName, const std::string& section);
  // Raises "Can not via cmd login database <db>. " + the error text.
  bool LogonByCmdLine(const TStringList& params);
  // Runs the dialog the interface installed (LogonDialog); false without one.
  bool ShowLogon();
  void Logoff();
  bool IsConnected() const { return connection_->Connected(); }
  // Tests the link with the dialect's test query and reconnects when it is
  // gone; a reconnect error goes to ShowError. Returns the connected state.
  bool EnsureConnected();

  // Installed by the interface: shows the logon dialog modally for this
  // logon; returns when it closes.
  std::function<void(TDBLogon&)> LogonDialog;
  // Installed by the interface: shows an error text to the user. Without
  // it the text goes to the "Global" log at error level.
  std::function<void(const std::string&)> ShowError;

 private:
  void OpenTunnel(const std::string& errorPrefix);

  std::string dbType_;
  std::unique_ptr<TSSHTunnel> tunnel_;
  std::unique_ptr<TDBLogonOption> option_;
  std::unique_ptr<TDBConnection> connection_;
};

}  // namespace rowspill
