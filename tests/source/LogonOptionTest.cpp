/*
 * Exercises the password cipher and TMsSqlDBLogonOption: scrambling passwords to hex and back,
 * session file sections, the recent-logon list in the settings store, SSH settings, command-line
 * keys and validation. LogonStorage points the global settings store at a file in a temporary
 * directory before each test and clears it afterwards. Registry-style reads and writes therefore
 * stay inside that directory. Session files are compared byte for byte, so the key order and CRLF
 * line endings written by SaveToFile are part of what is checked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "services/SettingsStore.h"
#include "source/DBConnection.h"
#include "source/LogonOption.h"
#include "source/PasswordCipher.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

const std::string kPhrase = "80617";

TEST(PasswordCipher, MatchesDesUnderTheDerivedKey) {
  // Expected texts computed independently with OpenSSL's DES-ECB under the
  // key "C0725085" (the first 8 hex digits of the phrase's digest).
  EXPECT_EQ(EncryptPassword("secret12", kPhrase), "a8c7352d8a219f46");
  // An 8-byte password gives one 8-byte block, 16 hex digits, and a 9-byte one gives two blocks,
  // 32 digits.
  EXPECT_EQ(EncryptPassword("password9", kPhrase), "2f46aea66fb54cca2e913bc2515b405d");
  EXPECT_EQ(EncryptPassword("caf\xC3\xA9", kPhrase), "92af8936b8a647c1");
  // Decryption accepts upper-case hex digits as well as lower-case.
  EXPECT_EQ(DecryptPassword("A8B75E81B6D3A05A", kPhrase), "secret12");
  EXPECT_EQ(DecryptPassword("92af8936b8a647c1", kPhrase), "caf\xC3\xA9");
  EXPECT_EQ(EncryptPassword("", kPhrase), "");
  EXPECT_EQ(DecryptPassword("", kPhrase), "");
  // A final unpaired digit is ignored.
  EXPECT_EQ(DecryptPassword("a84e41e5abe124d99", kPhrase), "secret12");
  // Another phrase gives another text.
  EXPECT_NE(EncryptPassword("secret12", "12345"), "a8c7352d8a219f46");
}

TEST(PasswordCipher, RefusesWhatItCannotHold) {
  auto message = [](auto fn) {
    try {
      fn();
    } catch (const EConvertError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // A password whose last byte is NUL is refused with its own message.
  EXPECT_EQ(message([] { EncryptPassword(std::string("ab\0", 3), kPhrase); }), "Error: the last char is NULL char.");
  EXPECT_EQ(message([] { DecryptPassword("a8zz", kPhrase); }), "Error: not a Hex String");
  // Passwords are limited to characters up to U+00FF, as the error names. CanScramblePassword lets
  // callers test this before saving.
  EXPECT_NE(message([] { EncryptPassword("\xE2\x82\xAC" "uro", kPhrase); }).find("U+00FF"), std::string::npos);
  EXPECT_FALSE(CanScramblePassword("\xE2\x82\xAC"));
  EXPECT_TRUE(CanScramblePassword("\xC3\xBF"));
}

class LogonStorage : public ::testing::Test {
 protected:
  void SetUp() override { SetSettingsStore(CreateFileSettingsStore(dir.File("settings.ini"))); }
  void TearDown() override { SetSettingsStore(nullptr); }
  test::TempDir dir;
};

TEST_F(LogonStorage, SessionFileKeepsKeysInOrderAndScramblesThePassword) {
  TMsSqlDBLogonOption o;
  o.Server = "db1";
  o.Port = "1444";
  o.Database = "sales";
  o.Authentication = TMsSqlDBLogonOption::ServerAuthentication;
  o.Username = "sa";
  o.Password = "secret12";
  o.SavePassword = false;  // the file still keeps it: unattended runs need it
  std::string file = dir.File("s.uld");
  o.SaveToFile(file, "SourceDB");
  // EncryptPassword without a phrase gives the same text SaveToFile stores, so the expected file
  // is built with it rather than fixed.
  EXPECT_EQ(test::ReadFileBytes(file),
            "[SourceDB]\r\nSavePassword=0\r\nPasswordEncrypted=1\r\nPassword=" + EncryptPassword("secret12") +
                "\r\nUseUnicode=0\r\nUseSSH=0\r\nDBType=SQL Server\r\nServer=db1\r\nPort=1444\r\n"
                "Authentication=SQL Server Authentication\r\nUsername=sa\r\nDatabase=sales\r\n");
  TMsSqlDBLogonOption back;
  back.LoadFromFile(file, "SourceDB");
  EXPECT_EQ(back.Password, "secret12");
  EXPECT_EQ(back.Username, "sa");
  EXPECT_EQ(back.Port, "1444");
  EXPECT_TRUE(back.PasswordEncrypted);
}

TEST_F(LogonStorage, SshSettingsTravelWithTheLogonOnlyWhenUsed) {
  TMsSqlDBLogonOption o;
  o.Server = "db1";
  o.Database = "sales";
  o.Authentication = TMsSqlDBLogonOption::ServerAuthentication;
  o.SSH().SSHHost = "gate";
  o.SSH().SSHPort = 2222;
  o.SSH().SSHUserName = "tunnel";
  o.SSH().SSHPassword = "ssh-pw12";
  o.SSH().SSHKeyFile = "/keys/id_ed25519";
  const std::string file = dir.File("s.uld");

  o.SaveToFile(file, "SourceDB");
  // Without UseSSH no SSH key is written, even though all of them are set.
  EXPECT_EQ(test::ReadFileBytes(file).find("SSHHost"), std::string::npos) << "written without UseSSH";

  o.UseSSH = true;
  // Removing the file first means the second save starts empty, so no key from the first save can
  // linger.
  std::filesystem::remove(file);
  o.SaveToFile(file, "SourceDB");
  std::string text = test::ReadFileBytes(file);
  // The SSH keys sit between DBType and Server, and the SSH password is scrambled like the logon
  // password.
  EXPECT_NE(text.find("UseSSH=1\r\nDBType=SQL Server\r\nSSHHost=gate\r\nSSHPort=2222\r\nSSHUserName=tunnel\r\n"
                      "SSHSavePassword=0\r\nSSHPasswordEncrypted=1\r\nSSHPassword=" +
                      EncryptPassword("ssh-pw12") + "\r\nSSHKeyFile=/keys/id_ed25519\r\nServer=db1\r\n"),
            std::string::npos)
      << text;
  TMsSqlDBLogonOption back;
  back.LoadFromFile(file, "SourceDB");
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSH().SSHHost, "gate");
  EXPECT_EQ(back.SSH().SSHPort, 2222);
  EXPECT_EQ(back.SSH().SSHPassword, "ssh-pw12");
  EXPECT_EQ(back.SSH().SSHKeyFile, "/keys/id_ed25519");

  // A hand-written section: no SSHPort means 22, a clear password is taken.
  test::WriteFileBytes(file, "[SourceDB]\r\nUseSSH=1\r\nSSHHost=gate\r\nSSHPassword=plain\r\n");
  back.LoadFromFile(file, "SourceDB");
  EXPECT_EQ(back.SSH().SSHPort, 22);
  EXPECT_EQ(back.SSH().SSHPassword, "plain");
  EXPECT_EQ(back.SSH().SSHKeyFile, "");

  // The recent-logon list keeps the SSH password only when it may.
  o.SaveToRegistry("gate-logon");
  back.LoadFromRegistry("gate-logon");
  // SSHSavePassword is still false, so the key file comes back but the password is empty.
  EXPECT_EQ(back.SSH().SSHPassword, "");
  EXPECT_EQ(back.SSH().SSHKeyFile, "/keys/id_ed25519");
  o.SSH().SSHSavePassword = true;
  o.SaveToRegistry("gate-logon");
  back.LoadFromRegistry("gate-logon");
  EXPECT_EQ(back.SSH().SSHPassword, "ssh-pw12");
  EXPECT_EQ(back.SSH().SSHPort, 2222);
}

TEST_F(LogonStorage, WindowsLogonStoresNoCredentials) {
  TMsSqlDBLogonOption o;
  o.Server = "db1";
  o.Database = "sales";
  o.Authentication = TMsSqlDBLogonOption::WindowsAuthentication;
  o.Username = "someone";
  o.Password = "typed";
  o.SavePassword = true;
  std::string file = dir.File("w.uld");
  o.SaveToFile(file, "SourceDB");
  TIniFile ini(file);
  // Windows authentication writes empty Username and Password and SavePassword 0, overriding the
  // values set above, in the file and in the recent-logon key alike.
  EXPECT_EQ(ini.ReadString("SourceDB", "Username", "x"), "");
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", "x"), "");
  EXPECT_EQ(ini.ReadString("SourceDB", "SavePassword", "x"), "0");
  o.SaveToRegistry("db1:1433:sales");
  std::string key = o.RecentLogonKey("db1:1433:sales");
  EXPECT_EQ(Settings().ReadString(key, "Username", "x"), "");
  EXPECT_EQ(Settings().ReadString(key, "Password", "x"), "");
  EXPECT_EQ(Settings().ReadString(key, "Save Password", "x"), "0");
}

TEST_F(LogonStorage, ClearTextPasswordWithoutFlagIsAccepted) {
  std::string file = dir.File("hand.uld");
  test::WriteFileBytes(file, "[SourceDB]\nServer=s\nPassword=plain\nAuthentication=SQL Server Authentication\n");
  TMsSqlDBLogonOption o;
  o.LoadFromFile(file, "SourceDB");
  EXPECT_EQ(o.Password, "plain");
  // With no Port key the port is 1433, and without PasswordEncrypted the password is taken as
  // written.
  EXPECT_EQ(o.Port, "1433");
}

TEST_F(LogonStorage, PasswordBeyondLatin1IsRefusedNotCorrupted) {
  TMsSqlDBLogonOption o;
  o.Authentication = TMsSqlDBLogonOption::ServerAuthentication;
  o.Password = "\xE2\x82\xAC";
  std::string file = dir.File("bad.uld");
  // The save throws before anything reaches the file, which stays empty.
  EXPECT_THROW(o.SaveToFile(file, "SourceDB"), EConvertError);
  EXPECT_EQ(test::ReadFileBytes(file), "");
}

TEST_F(LogonStorage, RegistryKeepsRecentLogonsWithNamedInstances) {
  TMsSqlDBLogonOption o;
  EXPECT_EQ(o.GetRegistryKey(), "Software\\Brimvale\\SqlServerList");
  o.Server = "host\\SQLEXPRESS";
  o.Database = "db";
  o.Authentication = TMsSqlDBLogonOption::ServerAuthentication;
  o.Username = "u";
  o.Password = "pw";
  o.SavePassword = false;
  o.SaveToRegistry("u@host\\SQLEXPRESS:db");
  // The backslash of the named instance becomes "//" in the subkey name. GetRecentLogons and
  // GetLastLogon still return the name with its backslash.
  EXPECT_TRUE(Settings().KeyExists("Software\\Brimvale\\SqlServerList\\u@host//SQLEXPRESS:db"));
  // With SavePassword false the stored password is empty.
  EXPECT_EQ(Settings().ReadString("Software\\Brimvale\\SqlServerList\\u@host//SQLEXPRESS:db", "Password", "x"), "");
  o.SetLastLogon("u@host\\SQLEXPRESS:db");
  auto names = o.GetRecentLogons();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "u@host\\SQLEXPRESS:db");
  EXPECT_EQ(o.GetLastLogon(), "u@host\\SQLEXPRESS:db");

  o.SavePassword = true;
  o.SaveToRegistry("u@host\\SQLEXPRESS:db");
  TMsSqlDBLogonOption back;
  back.LoadFromRegistry("u@host\\SQLEXPRESS:db");
  EXPECT_EQ(back.Server, "host\\SQLEXPRESS");
  EXPECT_EQ(back.Password, "pw");
  EXPECT_TRUE(back.SavePassword);
}

TEST(LogonOption, CommandLineKeys) {
  struct Case {
    std::vector<std::string> params;
    bool serverAuth;
  } cases[] = {
      {{"auth=server"}, true},
      {{"auth=Server"}, false},
      {{"mssql_auth=SERVER"}, true},
      {{"mssql_auth=", "auth=server"}, true},
      {{"mssql_auth=windows"}, false},
  };
  for (const Case& c : cases) {
    TMsSqlDBLogonOption o;
    o.LoadFromCmdLine(TStringList(c.params));
    TDBConnection conn;
    o.ApplyToConnection(conn);
    EXPECT_EQ(conn.Authentication == "auServer", c.serverAuth) << c.params.back();
  }
  TMsSqlDBLogonOption o;
  // Values are trimmed and keys work with or without the mssql_ prefix. GetCmdLineParams writes
  // every key back prefixed and quoted, with auth left empty.
  o.LoadFromCmdLine(TStringList({"mssql_server= s1 ", "username=u", "mssql_password=p", "port=abc", "database=d"}));
  EXPECT_EQ(o.Server, "s1");
  EXPECT_EQ(o.Username, "u");
  EXPECT_EQ(o.GetCmdLineParams(),
            " mssql_username=\"u\" mssql_password=\"p\" mssql_server=\"s1\" mssql_port=\"abc\" "
            "mssql_database=\"d\" mssql_auth=\"\"");
  TDBConnection conn;
  o.ApplyToConnection(conn);
  EXPECT_EQ(conn.Port, 1433);  // not a number
  EXPECT_EQ(conn.Username, "");  // Windows authentication empties the credentials
}

TEST(LogonOption, ValidateDescAndConnectionName) {
  TMsSqlDBLogonOption o;
  // Validate checks Server, Database and Authentication in that order and reports the first one
  // missing.
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose Server.");
  o.Server = "s";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose Database.");
  o.Database = "d";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose Authentication.");
  o.Authentication = "Windows Authentication";
  EXPECT_TRUE(o.Validate());
  o.UseSSH = true;
  // UseSSH prints as -1 when true.
  EXPECT_EQ(o.GetDesc(), "DBType: SQL Server, UseSSH: -1, UseUnicode: False");

  TDBConnection conn;
  conn.Server = "127.0.0.1";
  conn.Port = 4219;
  conn.Database = "db";
  // The name is server:port:database, with user@ in front when a username is set and the database
  // part dropped when it is empty.
  EXPECT_EQ(o.GetConnectionName(conn), "127.0.0.1:4219:db");
  conn.Username = "sa";
  EXPECT_EQ(o.GetConnectionName(conn), "sa@127.0.0.1:4219:db");
  conn.Database.clear();
  EXPECT_EQ(o.GetConnectionName(conn), "sa@127.0.0.1:4219");
}

}  // namespace
}  // namespace rowspill
