// A sample server with a database "Sales" and a connected TDBConnection to
// it, for the database tests of the source side.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "source/DBConnection.h"
#include "support/SampleServer.h"

namespace rowspill::test {

class DBFixture : public ::testing::Test {
 protected:
  // Fills the "Sales" database (SQLite statements), starts the server and
  // connects Connection to it.
  void StartWith(const std::string& sqliteSql, const std::vector<std::string>& serverArgs = {}) {
    Server.ExecSqlite("Sales", "dbo", sqliteSql);
    Server.Start(serverArgs);
    Configure(Connection, "Sales");
    Connection.Connect();
  }
  void Configure(TDBConnection& c, const std::string& database) {
    c.Server = "127.0.0.1";
    c.Port = Server.Port();
    c.Database = database;
    c.Authentication = "auServer";
    c.Username = SampleServer::kUser;
    c.Password = SampleServer::kPassword;
  }

  SampleServer Server;
  TDBConnection Connection;
};

}  // namespace rowspill::test
