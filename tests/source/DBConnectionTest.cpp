#include <gtest/gtest.h>

#include <string>

#include "DBFixture.h"
#include "odbc/OdbcQuery.h"
#include "services/AppConfig.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

class DBConnectionTest : public DBFixture {
 protected:
  void TearDown() override { LoadAppConfig(Server.DataDir() + "/missing.ini"); }
  // The packet size the server granted the connection.
  std::string GrantedPacketSize() {
    odbc::TOdbcQuery q(&Connection.Odbc());
    q.SQL = "select @@PACKSIZE";
    q.Open();
    return q.Active() && !q.Eof() ? std::string(q.AsText(0)) : std::string();
  }
};

TEST_F(DBConnectionTest, AsksForThePacketSizeOfTheConfiguration) {
  struct Case {
    const char* config;
    const char* granted;
  } cases[] = {
      {"", "32767"},                        // the largest a server grants
      {"PacketSize=8192\r\n", "8192"},
      {"PacketSize=0\r\n", "4096"},         // the driver's own
      {"PacketSize=100000\r\n", "32767"},   // above the protocol's limit
      {"PacketSize=big\r\n", "32767"},
  };
  Server.ExecSqlite("Sales", "dbo", "CREATE TABLE T(x int);");
  Server.Start();
  for (const Case& c : cases) {
    const std::string config = Server.DataDir() + "/config.ini";
    WriteFileBytes(config, std::string("[Connection]\r\n") + c.config);
    LoadAppConfig(config);
    Configure(Connection, "Sales");
    Connection.Connect();
    EXPECT_EQ(GrantedPacketSize(), c.granted) << c.config;
    Connection.Disconnect();
  }
  // Below the protocol's smallest packet the smallest is asked for (what a
  // driver makes of it is its own affair).
  WriteFileBytes(Server.DataDir() + "/small.ini", "[Connection]\r\nPacketSize=12\r\n");
  EXPECT_EQ(ReadAppConfig(Server.DataDir() + "/small.ini").PacketSize, 512);
}

}  // namespace
}  // namespace rowspill::test
