// Fault injection (dropped connections, slow packets, refused logins) and
// the server's robustness against malformed input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

// Creates Sales.dbo.Numbers and fills it with a recursive CTE. For example, count 3 gives (1,'row
// 1'), (2,'row 2') and (3,'row 3').
void FillNumbers(SampleServer& server, int count) {
  server.ExecSqlite("Sales", "dbo",
                    "CREATE TABLE Numbers(N int, Label nvarchar(20));"
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < " +
                        std::to_string(count) + ") INSERT INTO Numbers SELECT x, 'row ' || x FROM c;");
}

TEST(FaultTest, DropAfterRowsCutsTheConnectionMidResult) {
  SampleServer server;
  FillNumbers(server, 5000);
  // The server is started so that it cuts a connection after 1000 rows. The 10-row query stays
  // below that limit, while the 5000-row query on a second connection must fail.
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
  // Only a lower bound is checked: 40 ms per packet, with the 2000 rows assumed to take at least
  // five packets. Machine speed can only add time.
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
  // A client that insists on encryption must get a connection error. The server must still accept
  // a plain connection afterwards.
  EXPECT_THROW(TOdbcConnection(server.OdbcConnectionString("Sales") + ";Encryption=require"), TOdbcError);
  TOdbcConnection plain(server.OdbcConnectionString("Sales"));
  EXPECT_EQ(plain.Scalar("select count(*) from Numbers"), "1");
}

// Opens a raw TCP connection to loopback and returns -1 if connect fails. The 5-second receive
// timeout makes reads from a silent server end instead of hanging.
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

// Builds one TDS packet. Byte 0 is the type, status 1 marks the last packet, bytes 2–3 hold the
// big-endian length including the 8-byte header, and byte 6 is packet id 1. For example, a 12-byte
// payload gives length 20, written as 0x00 0x14.
std::string Packet(uint8_t type, const std::string& payload) {
  std::string p(8, '\0');
  p[0] = static_cast<char>(type);
  p[1] = 1;  // end of message
  const size_t length = payload.size() + 8;
  p[2] = static_cast<char>(length >> 8);
  p[3] = static_cast<char>(length & 0xFF);
  p[6] = 1;
  return p + payload;
}

// Widens ASCII to UTF-16LE by following each byte with a zero byte. Input must be ASCII.
std::string Utf16(const std::string& ascii) {
  std::string r;
  for (char c : ascii) {
    r += c;
    r += '\0';
  }
  return r;
}

// Writes the low 16 bits of v little-endian at s[at] and s[at+1]. s must already be long enough.
void PutU16(std::string& s, size_t at, size_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A minimal TDS 7.4 LOGIN7 for user/password/database.
std::string Login7(const std::string& user, const std::string& password, const std::string& database) {
  // The 94-byte fixed part holds each field's offset and character count. The UTF-16 field data is
  // appended after it.
  std::string fixed(94, '\0');
  std::string data;
  // Each field's offset is 94 plus the bytes already in data, so fields lie back to back in call
  // order. The length is text.size(), which counts UTF-16 units for ASCII.
  auto field = [&](size_t at, const std::string& text, bool scramble) {
    std::string bytes = Utf16(text);
    if (scramble) {
      for (char& c : bytes) {
        auto b = static_cast<uint8_t>(c);
        // The password is scrambled by swapping nibbles and then XOR-ing with 0xA5. For example,
        // 0x41 becomes 0x14 ^ 0xA5 = 0xB1, and each zero high byte becomes 0xA5.
        b = static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
        c = static_cast<char>(b);
      }
    }
    PutU16(fixed, at, 94 + data.size());
    PutU16(fixed, at + 2, text.size());
    data += bytes;
  };
  // These are the LOGIN7 offset slots for host name, user, password, application name and
  // database. All other slots stay zero, meaning offset 0 and length 0.
  field(36, "host", false);
  field(40, user, false);
  field(44, password, true);
  field(48, "fuzz", false);
  field(68, database, false);
  // The first four bytes hold the total length. Only the low 16 bits are written, and the upper
  // two bytes stay zero.
  PutU16(fixed, 0, 94 + data.size());
  fixed[4] = 0x04;  // TDS 7.4, little-endian 0x74000004
  fixed[7] = 0x74;
  // Requested packet size of 4096, placed right after the version.
  PutU16(fixed, 8, 4096);
  return fixed + data;
}

// Reads one whole response; false when the connection closed.
bool ReadResponse(int fd) {
  // Reads packets until one has status bit 0 (end of message) set. It returns false on close, on
  // error, or when the 5-second timeout from RawConnect expires.
  for (;;) {
    uint8_t header[8];
    size_t got = 0;
    while (got < 8) {
      const ssize_t n = recv(fd, header + got, 8 - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    // Payload length is the big-endian length from header bytes 2–3 minus the 8 header bytes.
    size_t left = ((static_cast<size_t>(header[2]) << 8) | header[3]) - 8;
    char buf[4096];
    while (left > 0) {
      const ssize_t n = recv(fd, buf, std::min(left, sizeof buf), 0);
      if (n <= 0) return false;
      left -= static_cast<size_t>(n);
    }
    if ((header[1] & 1) != 0) return true;
  }
}

TEST(FaultTest, GarbageAfterLoginNeverTakesTheServerDown) {
  SampleServer server;
  FillNumbers(server, 3);
  server.Start();
  // A fixed-seed linear congruential generator, so every run sends the same garbage. next yields
  // 15-bit values.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  // Packet types sent after login, cycled by round % 5.
  const uint8_t types[] = {1, 3, 7, 14, 6};
  int loggedIn = 0;
  for (int round = 0; round < 60; ++round) {
    const int fd = RawConnect(server.Port());
    ASSERT_GE(fd, 0);
    const std::string prelogin("\x00\x00\x06\x00\x06\xff\x0f\x00\x07\xd0\x00\x00", 12);
    send(fd, Packet(18, prelogin).data(), prelogin.size() + 8, MSG_NOSIGNAL);
    const std::string login = Packet(16, Login7(SampleServer::kUser, SampleServer::kPassword, "Sales"));
    // A round counts as logged in only when both the PRELOGIN answer and the login answer arrive
    // whole. Every earlier garbage round must leave the server able to do that.
    if (ReadResponse(fd) && send(fd, login.data(), login.size(), MSG_NOSIGNAL) > 0 && ReadResponse(fd)) {
      ++loggedIn;
      std::string payload;
      const size_t length = next() % 200;
      if (round % 2 == 0) payload = std::string("\x16\x00\x00\x00", 4);  // a plausible header length
      for (size_t i = 0; i < length; ++i) payload += static_cast<char>(next() & 0xFF);
      const std::string garbage = Packet(types[round % 5], payload);
      send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
      ReadResponse(fd);  // an error, an answer or a closed connection
    }
    close(fd);
  }
  // All 60 rounds must have logged in. Afterwards a normal query must still work, and Stop must
  // report exit status 0.
  EXPECT_EQ(loggedIn, 60);
  TOdbcConnection c(server.OdbcConnectionString("Sales"));
  EXPECT_EQ(c.Scalar("select count(*) from Numbers"), "3");
  EXPECT_EQ(server.Stop(), 0);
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
    // Closing the write side tells the server no more bytes will come. The loop below then drains
    // until the server closes or the receive timeout ends it.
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
