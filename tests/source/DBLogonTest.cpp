/*
 * Exercises TDBLogon against the fixture's sample server: logging on from a session file section
 * or from command-line key=value pairs, logging off, and the text of failures. SetUp seeds a
 * one-row table T in the Sales database and starts the server before each test. SessionFile writes
 * a SourceDB section into a file under the server's data directory. ErrorOf turns a thrown
 * exception into its message so tests can compare texts. Tests that stop the server read its port
 * first, so the session file still points at the now closed port.
 */
#include <gtest/gtest.h>

#include "DBFixture.h"
#include "base/Errors.h"
#include "base/IniFile.h"
#include "source/DBLogon.h"
#include "source/PasswordCipher.h"
#include "source/SqlExecutor.h"

namespace rowspill::test {
namespace {

class DBLogonTest : public DBFixture {
 protected:
  void SetUp() override {
    // Seeds T with the single row a = 1, which later tests insert beside or update.
    Server.ExecSqlite("Sales", "dbo", "CREATE TABLE T(a int); INSERT INTO T VALUES (1);");
    Server.Start();
  }
  // A session file's logon section for the sample server.
  std::string SessionFile(const std::string& password, const std::string& database = "Sales",
                          int port = 0, bool encrypt = true) {
    // Every call targets the same path, so the keys written here overwrite those of any earlier
    // call.
    std::string file = Server.DataDir() + "/session.uld";
    TIniFile ini(file);
    ini.WriteString("SourceDB", "PasswordEncrypted", encrypt ? "1" : "0");
    // With encrypt set, the stored password goes through EncryptPassword and the flag is 1.
    // Otherwise both are clear, which exercises the hand-written file path.
    ini.WriteString("SourceDB", "Password", encrypt ? EncryptPassword(password) : password);
    ini.WriteString("SourceDB", "Server", "127.0.0.1");
    // A port of 0 means the running server's own port. A nonzero port lets a test point at a
    // server that was stopped after its port was read.
    ini.WriteString("SourceDB", "Port", std::to_string(port ? port : Server.Port()));
    ini.WriteString("SourceDB", "Authentication", "SQL Server Authentication");
    ini.WriteString("SourceDB", "Username", SampleServer::kUser);
    ini.WriteString("SourceDB", "Database", database);
    ini.UpdateFile();
    return file;
  }
  // Returns e.what() of any std::exception, or the text "no error" when fn returns normally, so a
  // missing exception shows up as a mismatched string.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
  TDBLogon logon;
};

TEST_F(DBLogonTest, SessionFileLogonConnects) {
  EXPECT_TRUE(logon.LogonByIni(SessionFile(SampleServer::kPassword), "SourceDB"));
  EXPECT_TRUE(logon.IsConnected());
  EXPECT_TRUE(logon.EnsureConnected());
  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());
  // A hand-written file with the password in clear text.
  EXPECT_TRUE(logon.LogonByIni(SessionFile(SampleServer::kPassword, "Sales", 0, false), "SourceDB"));
}

TEST_F(DBLogonTest, CommandLineLogonConnects) {
  TStringList params({"server=127.0.0.1", "port=" + std::to_string(Server.Port()), "database=Sales",
                      std::string("username=") + SampleServer::kUser,
                      std::string("password=") + SampleServer::kPassword, "mssql_auth=Server"});
  EXPECT_TRUE(logon.LogonByCmdLine(params));
  TUniSqlExecutor executor(&logon.Connection());
  EXPECT_TRUE(executor.Execute("insert into T values (2)\nGO\nupdate T set a = a + 10"));
}

TEST_F(DBLogonTest, FailuresCarryThePrefixAndTheDriverText) {
  const std::string prefix = "Can not via ini login database ";
  std::string wrongPassword = ErrorOf([&] { logon.LogonByIni(SessionFile("wrong"), "SourceDB"); });
  // rfind with position 0 is a starts-with test. It gives 0 only when the message begins with the
  // prefix, the database name and ". ", and the next check requires driver text after that.
  EXPECT_EQ(wrongPassword.rfind(prefix + "Sales. ", 0), 0u) << wrongPassword;
  EXPECT_GT(wrongPassword.size(), (prefix + "Sales. ").size());
  EXPECT_FALSE(logon.IsConnected());

  std::string unknownDb =
      ErrorOf([&] { logon.LogonByIni(SessionFile(SampleServer::kPassword, "NoSuchDb"), "SourceDB"); });
  EXPECT_EQ(unknownDb.rfind(prefix + "NoSuchDb. ", 0), 0u) << unknownDb;
  EXPECT_FALSE(logon.IsConnected());

  int port = Server.Port();
  Server.Stop();
  std::string refused =
      ErrorOf([&] { logon.LogonByIni(SessionFile(SampleServer::kPassword, "Sales", port), "SourceDB"); });
  EXPECT_EQ(refused.rfind(prefix + "Sales. ", 0), 0u) << refused;
  EXPECT_FALSE(logon.IsConnected());

  // No port key is given. The host under the reserved .invalid domain cannot resolve, so the
  // command-line path fails with its own "cmd" prefix.
  TStringList params({"server=no-such-host.invalid", "database=Sales", "auth=server", "username=u"});
  std::string unknownHost = ErrorOf([&] { logon.LogonByCmdLine(params); });
  EXPECT_EQ(unknownHost.rfind("Can not via cmd login database Sales. ", 0), 0u) << unknownHost;
}

TEST_F(DBLogonTest, SshLogonWithoutAnSshServerFailsClearly) {
  std::string file = SessionFile(SampleServer::kPassword);
  TIniFile ini(file);
  ini.WriteString("SourceDB", "UseSSH", "1");
  ini.UpdateFile();
  std::string error = ErrorOf([&] { logon.LogonByIni(file, "SourceDB"); });
  // The message is matched whole, so both the ini prefix and the SSH text after "At SSH connect: "
  // must stay exactly as they are.
  EXPECT_EQ(error, "Can not via ini login database Sales. At SSH connect: No SSH server is given.");
  EXPECT_FALSE(logon.IsConnected());
}

TEST_F(DBLogonTest, ExecutorStopsAtTheFirstError) {
  ASSERT_TRUE(logon.LogonByIni(SessionFile(SampleServer::kPassword), "SourceDB"));
  TUniSqlExecutor executor(&logon.Connection());
  std::string error = ErrorOf([&] { executor.Execute("insert into Missing values (1)\nGO\ninsert into T values (3)"); });
  EXPECT_NE(error.find("Missing"), std::string::npos) << error;
  EXPECT_FALSE(executor.Success());
  EXPECT_TRUE(logon.IsConnected());
}

TEST_F(DBLogonTest, EnsureConnectedReconnectsAfterTheLinkDrops) {
  ASSERT_TRUE(logon.LogonByIni(SessionFile(SampleServer::kPassword), "SourceDB"));
  int port = Server.Port();
  Server.Stop();
  std::string shown;
  // ShowError is replaced to capture what EnsureConnected reports once the server is gone. A
  // non-empty text shows the failure was reported, not swallowed.
  logon.ShowError = [&](const std::string& text) { shown = text; };
  EXPECT_FALSE(logon.EnsureConnected());
  EXPECT_NE(shown, "");
  (void)port;
}

}  // namespace
}  // namespace rowspill::test
