#include "app/RowspillApp.h"

#include "app/RunMode.h"
#include "base/Errors.h"

namespace rowspill {

TGuiRunner& GuiRunner();

namespace {
std::unique_ptr<TRowspill>& Owner() {
  static std::unique_ptr<TRowspill> owner;
  return owner;
}
}  // namespace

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

TConvertApp::~TConvertApp() = default;

TConvertApp& TConvertApp::ConvertAppInstance() {
  auto* app = TApp::Exists() ? dynamic_cast<TConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw EConvertError("TConvertApp not create.");
  return *app;
}

void TConvertApp::Run() { TApp::Run(); }

TDBConvertApp::TDBConvertApp(std::string appName, std::vector<std::string> arguments)
    : TConvertApp(std::move(appName), std::move(arguments)) {}

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp& TDBConvertApp::DBConvertAppInstance() {
  auto* app = TApp::Exists() ? dynamic_cast<TDBConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw EConvertError("TDBConvertApp not create.");
  return *app;
}

void TDBConvertApp::GetSourceDBType() { SourceDBType = MapShortDBCode("Sql"); }

void TDBConvertApp::CreateDBObjectFactories() {
  GetSourceDBType();
  GetDestDBType();
}

void TDBConvertApp::FreeDBObjectFactories() {}

bool TDBConvertApp::RunCommandLine() { return false; }

std::string TDBConvertApp::GetSystemInfo() { return TApp::GetSystemInfo(); }

TOutfeed::TOutfeed(std::string appName, std::vector<std::string> arguments)
    : TDBConvertApp(std::move(appName), std::move(arguments)) {}

void TOutfeed::CreateSessionObjectFactory() {}

void TOutfeed::RunGUI() {
  if (GuiRunner()) GuiRunner()(*this);
}

TRowspill::TRowspill(std::string appName, std::vector<std::string> arguments)
    : TOutfeed(std::move(appName), std::move(arguments)) {}

TRowspill& TRowspill::Create(const std::string& programPath, std::vector<std::string> arguments) {
  auto& owner = Owner();
  if (!owner) {
    owner.reset(new TRowspill(programPath, std::move(arguments)));
    owner->CreateSessionObjectFactory();
    owner->CreateDBObjectFactories();
  }
  return *owner;
}

void TRowspill::Release() { Owner().reset(); }

}  // namespace rowspill
