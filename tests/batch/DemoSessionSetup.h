// What the tests that run a created batch script share: the sample server
// with the demo database, the example table session without its logon
// section in a folder of the test's choosing (the batch file creation
// writes the logon), and a logon to that server.
#pragma once

#include <filesystem>
#include <regex>
#include <string>

#include "base/FileIO.h"
#include "source/LogonOption.h"
#include "support/SampleServer.h"

namespace rowspill::test {

struct TDemoSessionSetup {
  // Starts the server and writes <folder>/customers.uld exporting to
  // <folder>/out/customers.csv.
  explicit TDemoSessionSetup(const std::filesystem::path& folder) {
    Server.AddLogin("demo", "demo");
    Server.ExecSqlite("Demo", "dbo", ReadFileBytes(ROWSPILL_SOURCE_DIR "/examples/demo/Demo.dbo.sql"));
    Server.Start();
    std::filesystem::create_directories(folder);
    std::string text = ReadFileBytes(ROWSPILL_SOURCE_DIR "/examples/sessions/customers.uld");
    text = text.substr(0, text.find("[SourceDB]"));
    text = std::regex_replace(text, std::regex("DestFile=output/"), "DestFile=" + folder.string() + "/out/");
    Session = (folder / "customers.uld").string();
    WriteFileBytes(Session, text);
    Logon.Server = "127.0.0.1";
    Logon.Port = std::to_string(Server.Port());
    Logon.Database = "Demo";
    Logon.Authentication = TMsSqlDBLogonOption::ServerAuthentication;
    Logon.Username = "demo";
    Logon.Password = "demo";
  }

  SampleServer Server;
  std::string Session;
  TMsSqlDBLogonOption Logon;
};

}  // namespace rowspill::test
