/*
 * Implements the application chain. TConvertApp and TDBConvertApp give typed access to the
 * singleton; TDBConvertApp builds the database-side factories, publishes them in the global
 * stores, runs the command line and reports server versions. TOutfeed chooses the session factory
 * and the interactive runner. TRowspill::Create builds the singleton in a fixed order: class
 * registry, object, session factory, database factories, global stores, script error handler.
 * Release clears the handler before destroying the object.
 */
#include "app/RowspillApp.h"

#include "app/CmdLineProcessor.h"
#include "app/OutfeedSessionObjectFactory.h"
#include "base/Errors.h"
#include "model/ConvertGlobalStore.h"
#include "odbc/OdbcQuery.h"
#include "services/RunMode.h"
#include "source/DBConnection.h"
#include "source/DBObjectFactory.h"
#include "source/DBReader.h"

namespace rowspill {

TGuiRunner& GuiRunner();

namespace {

// The singleton lives in this function-local static; Create fills it and Release resets it.
std::unique_ptr<TRowspill>& Owner() {
  static std::unique_ptr<TRowspill> owner;
  return owner;
}

// The server's full version text, or empty when the side has no open
// connection (or the server does not answer).
std::string ServerVersion(TDBObjectFactory* factory) {
  // Only the first column of the first row of "select @@version" is used. No row, or any
  // exception, gives an empty string, which the info methods treat as no version.
  if (!factory || !factory->GetConnection().Connected()) return std::string();
  try {
    odbc::TOdbcQuery q(&factory->GetConnection().Odbc());
    q.SQL = "select @@version";
    q.Open();
    std::string v = q.Eof() ? std::string() : std::string(q.AsText(0));
    q.Close();
    return v;
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

// The comparison is exact and case-sensitive: "sql" or an unknown code such as "Db2" is returned
// unchanged.
std::string MapShortDBCode(const std::string& code) {
  if (code == "My") return "Mysql";
  if (code == "Ora") return "Oracle";
  if (code == "PG") return "Postgres";
  if (code == "Sql") return "MsSql";
  if (code == "Mdb") return "Access";
  return code;
}

TConvertApp::TConvertApp(std::string appName, std::vector<std::string> arguments)
    : TApp(std::move(appName), std::move(arguments)) {}

// The global is cleared only while it still points at this object's factory.
TConvertApp::~TConvertApp() {
  if (UConvertGlobalStore::SessionObjectFactory == SessionObjectFactory.get())
    UConvertGlobalStore::SessionObjectFactory = nullptr;
}

// The cast fails when the singleton exists but is not a TConvertApp, and that raises just as a
// missing singleton does.
TConvertApp& TConvertApp::ConvertAppInstance() {
  auto* app = TApp::Exists() ? dynamic_cast<TConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw EConvertError("TConvertApp not create.");
  return *app;
}

void TConvertApp::Run() { TApp::Run(); }

TDBConvertApp::TDBConvertApp(std::string appName, std::vector<std::string> arguments)
    : TConvertApp(std::move(appName), std::move(arguments)) {}

TDBConvertApp::~TDBConvertApp() { FreeDBObjectFactories(); }

TDBConvertApp& TDBConvertApp::DBConvertAppInstance() {
  auto* app = TApp::Exists() ? dynamic_cast<TDBConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw EConvertError("TDBConvertApp not create.");
  return *app;
}

// The source side is always "MsSql" here.
void TDBConvertApp::GetSourceDBType() { SourceDBType = MapShortDBCode("Sql"); }

// A source factory is made only for a non-empty type. The destination shares the source factory
// when SourceIsDest, gets its own factory for a non-empty DestDBType, and otherwise stays null.
// Both convert factories are always made, but each gets a connection only when its database
// factory exists. The globals are published last.
void TDBConvertApp::CreateDBObjectFactories() {
  GetSourceDBType();
  GetDestDBType();
  if (!SourceDBType.empty()) SourceDBObjectFactory = std::make_unique<TDBObjectFactory>(SourceDBType);
  if (SourceIsDest()) {
    DestDBObjectFactory = SourceDBObjectFactory.get();
  } else if (!DestDBType.empty()) {
    ownedDestDBObjectFactory_ = std::make_unique<TDBObjectFactory>(DestDBType);
    DestDBObjectFactory = ownedDestDBObjectFactory_.get();
  }
  SourceDBConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  DestDBConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  if (SourceDBObjectFactory) SourceDBConvertObjectFactory->SetConnection(&SourceDBObjectFactory->GetConnection());
  if (DestDBObjectFactory) DestDBConvertObjectFactory->SetConnection(&DestDBObjectFactory->GetConnection());
  UDBGlobalStore::SourceDBObjectFactory = SourceDBObjectFactory.get();
  UDBGlobalStore::DestDBObjectFactory = DestDBObjectFactory;
  UDBConvertGlobalStore::SourceDBConvertObjectFactory = SourceDBConvertObjectFactory.get();
  UDBConvertGlobalStore::DestDBConvertObjectFactory = DestDBConvertObjectFactory.get();
}

// The globals are cleared first so no reader sees freed objects. The convert factories, which hold
// connection pointers, go before the database factories that own those connections. The source
// factory goes last because the destination pointer may alias it.
void TDBConvertApp::FreeDBObjectFactories() {
  UDBGlobalStore::SourceDBObjectFactory = nullptr;
  UDBGlobalStore::DestDBObjectFactory = nullptr;
  UDBConvertGlobalStore::SourceDBConvertObjectFactory = nullptr;
  UDBConvertGlobalStore::DestDBConvertObjectFactory = nullptr;
  SourceDBConvertObjectFactory.reset();
  DestDBConvertObjectFactory.reset();
  DestDBObjectFactory = nullptr;
  ownedDestDBObjectFactory_.reset();
  SourceDBObjectFactory.reset();
}

// The processor borrows raw pointers and lives only for this call; its exit status is copied after
// Execute returns.
bool TDBConvertApp::RunCommandLine() {
  TDBConvertCmdLineProcessor processor;
  processor.SetSourceDBObjectFactory(SourceDBObjectFactory.get());
  processor.SetTargetDBObjectFactory(DestDBObjectFactory);
  processor.SetSourceDBConvertObjectFactory(SourceDBConvertObjectFactory.get());
  processor.SetTargetDBConvertObjectFactory(DestDBConvertObjectFactory.get());
  processor.SetSessionObjectFactory(SessionObjectFactory.get());
  const bool ran = processor.Execute(Arguments);
  ExitStatus = processor.ExitStatus();
  return ran;
}

std::string TDBConvertApp::GetSourceDBInfo() {
  std::string v = ServerVersion(SourceDBObjectFactory.get());
  return v.empty() ? std::string() : "DB Type: " + SourceDBType + "\r\n" + "Version: " + v;
}

std::string TDBConvertApp::GetDestDBInfo() {
  std::string v = ServerVersion(DestDBObjectFactory);
  return v.empty() ? std::string() : "DB Type: " + DestDBType + "\r\n" + "Version: " + v;
}

// Adds a line for each side whose server answers; sides without an open connection add nothing.
std::string TDBConvertApp::GetSystemInfo() {
  std::string info = TApp::GetSystemInfo();
  std::string v = ServerVersion(SourceDBObjectFactory.get());
  if (!v.empty()) info += "\r\nSource DB Version: " + v;
  v = ServerVersion(DestDBObjectFactory);
  if (!v.empty()) info += "\r\nDest DB Version: " + v;
  return info;
}

TOutfeed::TOutfeed(std::string appName, std::vector<std::string> arguments)
    : TDBConvertApp(std::move(appName), std::move(arguments)) {}

void TOutfeed::CreateSessionObjectFactory() {
  SessionObjectFactory = std::make_unique<TOutfeedSessionObjectFactory>();
}

// Without an installed runner, nothing is shown and RunGUI returns at once.
void TOutfeed::RunGUI() {
  if (GuiRunner()) GuiRunner()(*this);
}

TRowspill::TRowspill(std::string appName, std::vector<std::string> arguments)
    : TOutfeed(std::move(appName), std::move(arguments)) {}

// Later calls ignore their arguments and return the existing object. Classes are registered before
// construction. The error handler captures a raw pointer to the application, which is why Release
// clears the handler before destroying the object.
TRowspill& TRowspill::Create(const std::string& programPath, std::vector<std::string> arguments) {
  auto& owner = Owner();
  if (!owner) {
    RegisterClasses();
    owner.reset(new TRowspill(programPath, std::move(arguments)));
    owner->CreateSessionObjectFactory();
    owner->CreateDBObjectFactories();
    UConvertGlobalStore::SessionObjectFactory = owner->SessionObjectFactory.get();
    UConvertGlobalStore::ReadsDateTimeAsIsoText = owner->ReadsDateTimeAsIsoText();
    // A failing statement of a script goes to the application's error
    // handling, as any unhandled error does (shown only in interactive runs).
    TApp* app = owner.get();
    SetScriptErrorHandler([app](const std::string& message) { app->HandleException(message); });
  }
  return *owner;
}

void TRowspill::Release() {
  SetScriptErrorHandler(nullptr);
  Owner().reset();
}

}  // namespace rowspill
