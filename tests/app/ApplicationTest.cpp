/*
 * Tests the application singleton. The accessors raise before the singleton exists. One TRowspill
 * instance serves as every app role and publishes its source factory in UDBGlobalStore.
 * GetSystemInfo gains a line once the source is logged on. The show-launch setting is stored
 * inverted under "NotShowLaunch". These tests share process-wide state, so each one undoes what it
 * set: the singleton is released and the settings store is reset.
 */
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/RowspillApp.h"
#include "base/Errors.h"
#include "services/SettingsStore.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::TempDir;

// Starts at 1, so text without any CRLF counts as one line, "a\r\nb" counts two, and a trailing
// CRLF adds an empty last line.
int CountLines(const std::string& text) {
  int n = 1;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
  return n;
}

TEST(Application, AccessorsBeforeConstructionRaise) {
  // This needs the earlier tests to have left no app alive.
  ASSERT_FALSE(TApp::Exists());
  // Returns the EConvertError text, or "(no error)" when nothing is thrown, so a missing throw
  // shows in the comparison; any other exception type propagates out of the test.
  auto message = [](auto f) {
    try {
      f();
    } catch (const EConvertError& e) {
      return std::string(e.what());
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(message([] { TApp::Instance(); }), "TApp not create.");
  EXPECT_EQ(message([] { TConvertApp::ConvertAppInstance(); }), "TConvertApp not create.");
  EXPECT_EQ(message([] { TDBConvertApp::DBConvertAppInstance(); }), "TDBConvertApp not create.");
}

TEST(Application, OneSingletonWithItsServicesPublished) {
  TRowspill& app = TRowspill::Create("/usr/bin/Other.exe", {"x=1"});
  // A second Create returns the existing instance and ignores its new arguments.
  EXPECT_EQ(&TRowspill::Create("again", {}), &app);
  // The name is the executable's file name without its folder and extension.
  EXPECT_EQ(app.AppName, "Other");
  EXPECT_TRUE(app.IsCommandLine());
  EXPECT_EQ(&TDBConvertApp::DBConvertAppInstance(), &app);
  EXPECT_EQ(app.SourceDBType, "MsSql");
  EXPECT_EQ(app.DestDBType, "");
  EXPECT_EQ(UDBGlobalStore::SourceDBObjectFactory, app.SourceDBObjectFactory.get());
  // No destination database type is set, so no destination factory is published.
  EXPECT_EQ(UDBGlobalStore::DestDBObjectFactory, nullptr);
  EXPECT_EQ(app.GetSourceDBInfo(), "");
  // Before a logon: the system, its language and the decimal separator.
  std::string info = app.GetSystemInfo();
  EXPECT_EQ(CountLines(info), 3) << info;
  EXPECT_NE(info.find("\r\nSystem Language: "), std::string::npos);
  EXPECT_NE(info.find("\r\nSystem Decimal Separator: ."), std::string::npos);

  // After a logon a fourth line names the server's version.
  test::SampleServer server;
  server.ExecSqlite("Demo", "dbo", "CREATE TABLE T(a int);");
  server.Start();
  TStringList params{"server=127.0.0.1", "port=" + std::to_string(server.Port()), "database=Demo",
                     "username=" + std::string(test::SampleServer::kUser),
                     "password=" + std::string(test::SampleServer::kPassword), "auth=server"};
  ASSERT_TRUE(app.SourceDBObjectFactory->GetLogon().LogonByCmdLine(params));
  info = app.GetSystemInfo();
  EXPECT_EQ(CountLines(info), 4) << info;
  EXPECT_NE(info.find("\r\nSource DB Version: Microsoft SQL Server"), std::string::npos) << info;
  // rfind with position 0 checks that the info text starts with these lines.
  EXPECT_EQ(app.GetSourceDBInfo().rfind("DB Type: MsSql\r\nVersion: Microsoft SQL Server", 0), 0u);
  app.SourceDBObjectFactory->GetLogon().Logoff();
  // Release must also clear the global factory pointer; later tests depend on TApp::Exists() being
  // false.
  TRowspill::Release();
  EXPECT_FALSE(TApp::Exists());
  EXPECT_EQ(UDBGlobalStore::SourceDBObjectFactory, nullptr);
}

TEST(Application, ShowLaunchIsStoredInverted) {
  TempDir dir;
  // The store is a file inside the temporary folder.
  SetSettingsStore(CreateFileSettingsStore(dir.File("settings.ini")));
  EXPECT_TRUE(GetShowLaunch());
  // Reading a missing value creates it empty.
  EXPECT_EQ(Settings().ReadValue(ProductRegKey, "NotShowLaunch"), std::optional<std::string>(""));
  SetShowLaunch(false);
  // Hiding the launch is stored as "-1" and showing it as "0".
  EXPECT_EQ(Settings().ReadString(ProductRegKey, "NotShowLaunch"), "-1");
  EXPECT_FALSE(GetShowLaunch());
  SetShowLaunch(true);
  EXPECT_EQ(Settings().ReadString(ProductRegKey, "NotShowLaunch"), "0");
  for (const char* hidden : {"1", "TRUE", "true"}) {
    Settings().WriteValue(ProductRegKey, "NotShowLaunch", hidden);
    EXPECT_FALSE(GetShowLaunch()) << hidden;
  }
  // Any text not read as true, including unknown text, means the launch is shown.
  Settings().WriteValue(ProductRegKey, "NotShowLaunch", "garbage");
  EXPECT_TRUE(GetShowLaunch());
  // The store is removed before the TempDir folder is deleted.
  SetSettingsStore(nullptr);
}

}  // namespace
}  // namespace rowspill
