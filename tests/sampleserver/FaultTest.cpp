// Fault injection (dropped connections, slow packets, refused logins) and
// the server's robustness against malformed input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

void FillNumbers(SampleServer& server, int count) {
  server.ExecSqlite("Sales", "dbo",
                    "CREATE TABLE Numbers(N int, Label nvarchar(20));"
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < " +
                        std::to_string(count) + ") INSERT INTO Numbers SELECT x, 'row ' || x FROM c;");
}

TEST(FaultTest, DropAfterRowsCutsTheConnectionMidResult) {
  SampleServer server;
  FillNumbers(server, 5000);
  server.Start({"--drop-after-rows", "1000"});
  TOdbcConnection c(server.OdbcConnectionString("Sales"));
  // Small results are untouched.
  EXPECT_EQ(c.Query("select top 10 N from Numbers").size(), 10u);
  TOdbcConnection c2(server.OdbcConnectionString("Sales"));
  EXPECT_THROW(c2.Query("select N, Label from Numbers"), TOdbcError);
  // The server itself keeps serving new connections.
  TOdbcConnection c3(server.OdbcConnectionString("Sales"));
  EXPECT_EQ(c3.Scalar("select count(*) from Numbers"), "5000");
}

TEST(FaultTest, DelayPerPacketSlowsResults) {
  SampleServer server;
  FillNumbers(server, 2000);
  server.Start({"--delay-per-packet", "40"});
  TOdbcConnection c(server.OdbcConnectionString("Sales"));
  const auto start = std::chrono::steady_clock::now();
  const auto rows = c.Query("select N, Label from Numbers");  // several 4 KiB packets
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(rows.size(), 2000u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(40 * 5));
}

TEST(FaultTest, RefuseLoginsRefusesValidLogins) {
  SampleServer server;
  FillNumbers(server, 1);
  server.Start({"--refuse-logins"});
  try {
    TOdbcConnection c(server.OdbcConnectionString("Sales"));
    FAIL() << "login accepted";
  } catch (const TOdbcError& e) {
    EXPECT_EQ(e.Native, 18456) << e.what();
  }
}

TEST(FaultTest, ClientRequiringEncryptionIsRefusedCleanly) {
  SampleServer server;
  FillNumbers(server, 1);
  server.Start();
  EXPECT_THROW(TOdbcConnection(server.OdbcConnectionString("Sales") + ";Encryption=require"), TOdbcError);
  TOdbcConnection plain(server.OdbcConnectionString("Sales"));
  EXPECT_EQ(plain.Scalar("select count(*) from Numbers"), "1");
}

int RawConnect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

TEST(FaultTest, MalformedPacketsCloseOnlyThatConnection) {
  SampleServer server;
  FillNumbers(server, 3);
  server.Start();
  const std::vector<std::string> garbage = {
      std::string("\x12\x01\x00\x03", 4),                         // length below the header size
      std::string("\x10\x01\x00\x20\x00\x00\x01\x00", 8) + std::string(24, '\xff'),  // LOGIN7 too short
      std::string("\x12\x01\x00\x10\x00\x00\x01\x00\x00\x00\xff\xff\x00\x05\xff\x00", 16),  // option past the end
      std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
      std::string("\x01\x01\x00\x0c\x00\x00\x01\x00select", 12),  // batch before login
  };
  for (const auto& bytes : garbage) {
    const int fd = RawConnect(server.Port());
    ASSERT_GE(fd, 0);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char buf[512];
    // The server answers or closes; it must not hang or die.
    while (recv(fd, buf, sizeof buf, 0) > 0) {
    }
    close(fd);
  }
  TOdbcConnection c(server.OdbcConnectionString("Sales"));
  EXPECT_EQ(c.Scalar("select count(*) from Numbers"), "3");
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace rowspill::test
