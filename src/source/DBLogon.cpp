/*
 * Drives the logon to the source database. A TDBLogon owns the connection, an SSH tunnel and a
 * logon option chosen by database type. Each connect path applies the option to the connection,
 * may route it through the tunnel, connects and then lets the option act on the open connection.
 * The tunnel replaces the connection's server and port with its local end, so the option must be
 * applied again to restore them. Failures close the tunnel and are raised, except in
 * EnsureConnected, which reports them.
 */
#include "source/DBLogon.h"

#include "base/Errors.h"
#include "dialects/DBHelper.h"
#include "odbc/OdbcQuery.h"
#include "services/Log.h"
#include "source/DBDictionary.h"

namespace rowspill {

std::unique_ptr<TDBLogonOption> NewDBLogonOption(const std::string& dbType) {
  std::string prefix = DBTypePrefix(dbType);
  if (prefix == "MsSql") return std::make_unique<TMsSqlDBLogonOption>();
  std::string qualified = "U" + prefix + "DBLogonOption.T" + prefix + "DBLogonOption";
  GlobalLog().Error("Can not find class type: " + qualified);
  throw EConvertError("Can not find class type: " + qualified);
}

TDBLogon::TDBLogon(std::string dbType) : dbType_(std::move(dbType)) {
  connection_ = std::make_unique<TDBConnection>();
  connection_->ProviderName = "SQL Server";
  connection_->LoginPrompt = false;
  tunnel_ = NewSSHTunnel();
  option_ = NewDBLogonOption(dbType_);
  option_->AttachConnection(*connection_);
}

TDBLogon::~TDBLogon() {
  // Released in reverse of construction. The option goes before the connection it is attached to,
  // and the tunnel is closed before it is destroyed.
  option_.reset();
  tunnel_->Close();
  tunnel_.reset();
  connection_.reset();
}

void TDBLogon::StartTunnel() {
  // Order matters: the remote port is taken from the connection before that port is overwritten
  // with the tunnel's local port.
  tunnel_->SetRemotePort(connection_->Port);
  tunnel_->Open();
  connection_->Server = "127.0.0.1";
  connection_->Port = tunnel_->LocalPort();
}

void TDBLogon::OpenTunnel(const std::string& errorPrefix) {
  try {
    StartTunnel();
  } catch (const std::exception& e) {
    // Example: database Sales gives "Can not via ini login database Sales. At SSH connect: " plus
    // the tunnel's message.
    throw EConvertError(errorPrefix + connection_->Database + ". At SSH connect: " + e.what());
  }
}

bool TDBLogon::LogonByIni(const std::string& fileName, const std::string& section) {
  const std::string prefix = "Can not via ini login database ";
  option_->LoadFromFile(fileName, section);
  option_->ApplyToLogon(*connection_, tunnel_.get());
  if (option_->UseSSH) OpenTunnel(prefix);
  try {
    connection_->Connect();
  } catch (const std::exception& e) {
    // The tunnel serves only a connection that is open.
    tunnel_->Close();
    throw EConvertError(prefix + connection_->Database + ". " + e.what());
  }
  option_->AfterConnect(*connection_);
  return connection_->Connected();
}

bool TDBLogon::LogonByCmdLine(const TStringList& params) {
  option_->LoadFromCmdLine(params);
  option_->ApplyToLogon(*connection_, tunnel_.get());
  try {
    connection_->Connect();
  } catch (const std::exception& e) {
    throw EConvertError("Can not via cmd login database " + connection_->Database + ". " + e.what());
  }
  option_->AfterConnect(*connection_);
  return connection_->Connected();
}

bool TDBLogon::ShowLogon() {
  if (LogonDialog) LogonDialog(*this);
  option_->AfterConnect(*connection_);
  return connection_->Connected();
}

void TDBLogon::ConnectByOption() {
  // Starts from a closed connection and tunnel, whatever state a previous logon left.
  Logoff();
  option_->ApplyToLogon(*connection_, tunnel_.get());
  if (option_->UseSSH) StartTunnel();
  try {
    connection_->Connect();
  } catch (const std::exception&) {
    tunnel_->Close();
    throw;
  }
}

TStringList TDBLogon::ListServerDatabases() {
  Logoff();
  option_->ApplyToLogon(*connection_, tunnel_.get());
  // With no database given, the connection opens in the login's default database, so listing works
  // before a database is chosen.
  connection_->Database.clear();
  if (option_->UseSSH) StartTunnel();
  TStringList names;
  try {
    connection_->Connect();
    auto dictionary = NewDBDictionary(connection_.get());
    auto* uni = dynamic_cast<TUniDBDictionary*>(dictionary.get());
    // A dictionary that is not a TUniDBDictionary leaves the list empty.
    if (uni) names = uni->GetDatabases();
  } catch (const std::exception&) {
    Logoff();
    throw;
  }
  // The connection is closed on success as well as on failure.
  Logoff();
  return names;
}

void TDBLogon::Logoff() {
  connection_->Disconnect();
  tunnel_->Close();
}

bool TDBLogon::EnsureConnected() {
  bool connected = false;
  // The provider's current-time query serves as a probe. A provider without one falls back to the
  // connection's own flag.
  std::string testSql = NewDBHelper(connection_->ProviderName)->GetCurrentTimeSql();
  if (testSql.empty()) {
    connected = connection_->Connected();
  } else if (connection_->Connected()) {
    try {
      odbc::TOdbcQuery q(&connection_->Odbc());
      q.SQL = testSql;
      q.Open();
      connected = true;
    } catch (const EDatabaseError&) {
      connected = false;
    }
  }
  if (!connected) {
    try {
      // A tunnel that broke since the logon is rebuilt from the logon's own
      // settings: the connection holds the tunnel's local address by now.
      if (option_->UseSSH && !tunnel_->IsOpen()) {
        connection_->Disconnect();
        option_->ApplyToLogon(*connection_, tunnel_.get());
        StartTunnel();
      }
      connection_->Connect();
    } catch (const std::exception& e) {
      if (ShowError) ShowError(e.what());
      else GlobalLog().Error(e.what());
    }
  }
  return connection_->Connected();
}

}  // namespace rowspill
