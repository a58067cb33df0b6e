// The SSH tunnel against a real OpenSSH server on loopback: logons through
// it by key and by password, every way it can refuse, the host-key
// question, the choice of the local port, and the relay itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "DBFixture.h"
#include "base/IniFile.h"
#include "source/DBLogon.h"
#include "source/PasswordCipher.h"
#include "odbc/OdbcQuery.h"
#include "source/ssh/HostKeyQuestion.h"
#include "source/ssh/SSHConnection.h"
#include "support/Loopback.h"
#include "support/SshServer.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// Every logon failure in these tests starts with this text, which names the session's database;
// the checks compare what follows it.
const std::string kPrefix = "Can not via ini login database Sales. At SSH connect: ";

// `count` consecutive loopback ports that nothing listens on, held by
// listening sockets the caller closes (or keeps, to make them taken).
std::vector<int> HoldPorts(int count) {
  // Runs of count ports are tried at bases 97 apart from 20000 up to 60000. A run is given up at
  // the first port that cannot be bound, and its sockets are closed before the next base.
  for (int base = 20000; base < 60000; base += 97) {
    std::vector<int> fds;
    for (int p = base; p < base + count; ++p) {
      int fd = ListenOnLoopback(p);
      if (fd < 0) break;
      fds.push_back(fd);
    }
    // Only a complete run is returned, and its sockets then belong to the caller; no complete run
    // gives an empty vector.
    if (static_cast<int>(fds.size()) == count) return fds;
    for (int fd : fds) close(fd);
  }
  return {};
}

// Whether /proc/net/tcp shows a listener on the port, and on which address.
std::vector<std::string> ListenAddresses(int port) {
  // Each /proc/net/tcp line gives a slot, the local address:port in hex, the remote one and a
  // state, and 0A is the listening state. Only the IPv4 table is read, and the result holds the
  // hex address before each matching port.
  std::vector<std::string> out;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  // Eight bytes hold the colon, four uppercase hex digits and the terminator for any port up to
  // 65535; for example, port 20001 gives :4E21.
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == want)
      out.push_back(local.substr(0, local.size() - 5));
  }
  return out;
}

// Runs the command through the shell with popen and returns its standard output, or an empty
// string if popen fails; the exit status is ignored.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class SSHTunnelTest : public DBFixture {
 protected:
  void SetUp() override {
    // GTEST_SKIP inside SetUp leaves SetUp early and skips the test body when sshd cannot be used
    // here.
    if (std::string why = SshServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // XDG_DATA_HOME is saved, with unset told apart from empty so TearDown can restore it exactly,
    // and then pointed at the temporary home where KnownHostsFile looks.
    const char* old = std::getenv("XDG_DATA_HOME");
    oldDataHome_ = old ? old : "";
    hadDataHome_ = old != nullptr;
    setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    // The sample database is seeded with the two rows of T before its server starts.
    Server.ExecSqlite("Sales", "dbo",
                      "CREATE TABLE T(a int, b nvarchar(20)); INSERT INTO T VALUES (1, 'one'), (2, 'two');");
    Server.Start();
    sshd_ = std::make_unique<SshServer>();
    try {
      sshd_->Start();
    } catch (const std::exception& e) {
      GTEST_SKIP() << "sshd cannot run here: " << e.what();
    }
  }
  void TearDown() override {
    // The host-key asker is cleared because a test may have installed one that captures its own
    // locals by reference.
    SetSSHHostKeyAsker(nullptr);
    if (hadDataHome_)
      setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

  std::string KnownHostsFile() const { return home_.File("Rowspill/known_hosts"); }
  // Overwrites known_hosts with exactly one line, creating the directory if needed.
  void Trust(const std::string& line) {
    fs::create_directories(home_.Path() / "Rowspill");
    std::ofstream(KnownHostsFile(), std::ios::binary) << line;
  }

  // A session file whose logon names a database host that does not exist:
  // only the tunnel (to the sample server's port on the SSH host) reaches it.
  std::string SessionFile(const std::function<void(TIniFile&)>& ssh, int databasePort = 0) {
    std::string file = home_.File("session.uld");
    fs::remove(file);
    TIniFile ini(file);
    ini.WriteString("SourceDB", "PasswordEncrypted", "1");
    // The database password is stored encrypted, which is what PasswordEncrypted=1 declares.
    ini.WriteString("SourceDB", "Password", EncryptPassword(SampleServer::kPassword));
    ini.WriteString("SourceDB", "Server", "db-behind-ssh.invalid");
    // A databasePort of 0 means the sample server's own port, and the port is reached from the SSH
    // host side of the tunnel.
    ini.WriteString("SourceDB", "Port", std::to_string(databasePort ? databasePort : Server.Port()));
    ini.WriteString("SourceDB", "Authentication", "SQL Server Authentication");
    ini.WriteString("SourceDB", "Username", SampleServer::kUser);
    ini.WriteString("SourceDB", "Database", "Sales");
    ini.WriteString("SourceDB", "UseSSH", "1");
    ini.WriteString("SourceDB", "SSHHost", "127.0.0.1");
    ini.WriteString("SourceDB", "SSHPort", std::to_string(sshd_->Port()));
    ini.WriteString("SourceDB", "SSHUserName", sshd_->UserName());
    // The callback adds the authentication keys and may overwrite SSHUserName from above;
    // UpdateFile writes everything out afterwards.
    ssh(ini);
    ini.UpdateFile();
    return file;
  }
  std::string KeySession(const std::string& keyFile, int databasePort = 0) {
    return SessionFile([&](TIniFile& ini) { ini.WriteString("SourceDB", "SSHKeyFile", keyFile); }, databasePort);
  }
  std::string PasswordSession(const std::string& user, const std::string& password) {
    return SessionFile([&](TIniFile& ini) {
      ini.WriteString("SourceDB", "SSHUserName", user);
      ini.WriteString("SourceDB", "SSHPasswordEncrypted", "1");
      ini.WriteString("SourceDB", "SSHPassword", EncryptPassword(password));
    });
  }

  // Returns the exception text, or "no error" when LogonByIni returns at all, even if it returns
  // false.
  std::string LogonError(const std::string& file) {
    try {
      logon.LogonByIni(file, "SourceDB");
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  // Runs sql over the logon's connection and returns column 0 of every row as text.
  std::vector<std::string> Column(const std::string& sql) {
    odbc::TOdbcQuery q(&logon.Connection().Odbc());
    q.SQL = sql;
    q.Open();
    std::vector<std::string> values;
    for (; !q.Eof(); q.Next()) values.emplace_back(q.AsText(0));
    return values;
  }

  // The cast to a reference throws std::bad_cast if the logon's tunnel is not a TSSHConnection.
  TSSHConnection& Tunnel() { return dynamic_cast<TSSHConnection&>(logon.Tunnel()); }

  TempDir home_;
  std::string oldDataHome_;
  bool hadDataHome_ = false;
  std::unique_ptr<SshServer> sshd_;
  // Declared last, so it is destroyed first, before sshd_ is stopped and home_ is removed.
  TDBLogon logon;
};

TEST_F(SSHTunnelTest, KeyLogonReachesTheDatabaseThroughTheTunnel) {
  Trust(sshd_->KnownHostsLine());
  // The server's key is trusted beforehand, so this logon asks no question.
  ASSERT_TRUE(logon.LogonByIni(KeySession(sshd_->ClientKeyFile()), "SourceDB")) << sshd_->Log();
  EXPECT_TRUE(logon.Tunnel().IsOpen());
  EXPECT_EQ(logon.Connection().Server, "127.0.0.1");
  EXPECT_EQ(logon.Connection().Port, logon.Tunnel().LocalPort());
  EXPECT_NE(logon.Connection().Port, Server.Port());
  EXPECT_EQ(Column("select b from T order by a"), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(logon.EnsureConnected());

  // The forward listens on the loopback address only.
  EXPECT_EQ(ListenAddresses(logon.Tunnel().LocalPort()), std::vector<std::string>{"0100007F"});

  // Options loaded back from the live logon and tunnel keep UseSSH and the key file.
  logon.LogonOption().LoadFromLogon(logon.Connection(), &logon.Tunnel());
  EXPECT_TRUE(logon.LogonOption().UseSSH);
  EXPECT_EQ(logon.LogonOption().SSH().SSHKeyFile, sshd_->ClientKeyFile());

  int localPort = logon.Tunnel().LocalPort();
  logon.Logoff();
  EXPECT_FALSE(logon.Tunnel().IsOpen());
  // After Logoff, nothing accepts connections on the old local port any more.
  EXPECT_EQ(ConnectToLoopback(localPort), -1) << "the local port still accepts after logoff";
}

TEST_F(SSHTunnelTest, EnsureConnectedRebuildsABrokenTunnel) {
  Trust(sshd_->KnownHostsLine());
  ASSERT_TRUE(logon.LogonByIni(KeySession(sshd_->ClientKeyFile()), "SourceDB"));
  sshd_->DropConnections();
  // Waits up to 100 times 20 ms, or 2 seconds, for the tunnel to notice the dropped connection.
  for (int i = 0; i < 100 && logon.Tunnel().IsOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(logon.Tunnel().IsOpen());
  std::string shown;
  // Any text shown while reconnecting is captured so the failure message can include it.
  logon.ShowError = [&](const std::string& text) { shown = text; };
  EXPECT_TRUE(logon.EnsureConnected()) << shown;
  EXPECT_TRUE(logon.Tunnel().IsOpen());
  // The new tunnel may listen on a different local port, and the connection's port follows it.
  EXPECT_EQ(logon.Connection().Port, logon.Tunnel().LocalPort());
  EXPECT_EQ(Column("select b from T where a = 2"), std::vector<std::string>{"two"});
}

TEST_F(SSHTunnelTest, PasswordLogonOfALocalUser) {
  std::string user = sshd_->AddPasswordUser("Tunnel#Pw1");
  // An empty user name means the throw-away user could not be created.
  if (user.empty()) GTEST_SKIP() << "password logons need a throw-away local user, which only root may create";
  Trust(sshd_->KnownHostsLine());
  ASSERT_TRUE(logon.LogonByIni(PasswordSession(user, "Tunnel#Pw1"), "SourceDB")) << sshd_->Log();
  EXPECT_EQ(Column("select a from T order by a"), (std::vector<std::string>{"1", "2"}));
  logon.Logoff();

  std::string error = LogonError(PasswordSession(user, "Tunnel#Pw2"));
  // rfind at position 0 returning 0 is a starts-with check.
  EXPECT_EQ(error.rfind(kPrefix + "The SSH server refused the password of user \"" + user + "\"", 0), 0u) << error;
}

TEST_F(SSHTunnelTest, RefusalsFailTheLogonWithTheirReason) {
  int closedPort = 0;
  {
    // Binding a port and closing it again yields one with no listener, for the forward to fail on.
    auto held = HoldPorts(1);
    ASSERT_EQ(held.size(), 1u);
    closedPort = LocalPortOf(held[0]);
    close(held[0]);
  }
  struct Case {
    const char* name;
    std::function<std::string()> session;  // also arranges the known hosts
    std::string expected;                  // start of the text after the prefix
  };
  const std::string trusted = sshd_->KnownHostsLine();
  const std::string server = "127.0.0.1:" + std::to_string(sshd_->Port());
  // Each session lambda also sets known_hosts before building the session file, so the cases do
  // not depend on their order.
  std::vector<Case> cases = {
      {"wrong password",
       [&] {
         Trust(trusted);
         return PasswordSession(sshd_->UserName(), "not-the-password");
       },
       "The SSH server refused the password of user \"" + sshd_->UserName() + "\""},
      {"key the server does not know",
       [&] {
         Trust(trusted);
         return KeySession(sshd_->OtherKeyFile());
       },
       "The SSH server refused the key \"" + sshd_->OtherKeyFile() + "\""},
      {"missing key file",
       [&] {
         Trust(trusted);
         return KeySession(home_.File("no-such-key"));
       },
       "Cannot read the SSH private key file \"" + home_.File("no-such-key") + "\""},
      {"unknown host key, nobody to ask",
       [&] {
         fs::remove(KnownHostsFile());
         return KeySession(sshd_->ClientKeyFile());
       },
       "The host key of the SSH server " + server + " (ssh-ed25519 key SHA256:"},
      {"host key changed",
       [&] {
         Trust(sshd_->KnownHostsLine(sshd_->OtherKeyFile() + ".pub"));
         return KeySession(sshd_->ClientKeyFile());
       },
       "The host key of the SSH server " + server + " (ssh-ed25519 key SHA256:"},
      {"nothing listens on the database port",
       [&] {
         Trust(trusted);
         return KeySession(sshd_->ClientKeyFile(), closedPort);
       },
       "The SSH server cannot forward to port " + std::to_string(closedPort) + " on 127.0.0.1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = LogonError(c.session());
    EXPECT_EQ(error.rfind(kPrefix + c.expected, 0), 0u) << error;
    // After every refusal neither the database connection nor the tunnel is left open.
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.Tunnel().IsOpen());
  }
  // An unknown key is refused without being stored; a changed one is named so.
  fs::remove(KnownHostsFile());
  // With no asker installed, an unknown key fails with "is not known" and known_hosts is not
  // created.
  EXPECT_NE(LogonError(KeySession(sshd_->ClientKeyFile())).find("is not known"), std::string::npos);
  EXPECT_FALSE(fs::exists(KnownHostsFile()));
  Trust(sshd_->KnownHostsLine(sshd_->OtherKeyFile() + ".pub"));
  EXPECT_NE(LogonError(KeySession(sshd_->ClientKeyFile())).find("does not match the key stored for it in " +
                                                                KnownHostsFile()),
            std::string::npos);

  // After Kill, even the TCP connect to the SSH server fails, which gives its own text.
  sshd_->Kill();
  Trust(trusted);
  std::string down = LogonError(KeySession(sshd_->ClientKeyFile()));
  EXPECT_EQ(down.rfind(kPrefix + "Cannot connect to the SSH server " + server + ": ", 0), 0u) << down;
}

TEST_F(SSHTunnelTest, UnknownHostKeyIsAskedOnceAndRemembered) {
  std::vector<TSSHHostKeyQuestion> asked;
  bool answer = false;
  // The asker records every question and returns answer as it stands at the call, so setting
  // answer later changes the reply.
  SetSSHHostKeyAsker([&](const TSSHHostKeyQuestion& q) {
    asked.push_back(q);
    return answer;
  });
  std::string session = KeySession(sshd_->ClientKeyFile());

  std::string declined = LogonError(session);
  EXPECT_EQ(declined.rfind(kPrefix + "The host key of the SSH server 127.0.0.1:" + std::to_string(sshd_->Port()), 0),
            0u)
      << declined;
  EXPECT_NE(declined.find("was not accepted"), std::string::npos) << declined;
  ASSERT_EQ(asked.size(), 1u);

  // ssh-keygen's own reading of the host key: "256 SHA256:... comment (ED25519)".
  std::string listed = CommandOutput("ssh-keygen -l -f '" + sshd_->HostKeyFile() + "'");
  const TSSHHostKeyQuestion& q = asked[0];
  EXPECT_EQ(q.Host, "127.0.0.1");
  EXPECT_EQ(q.Port, sshd_->Port());
  EXPECT_EQ(q.KeyType, "ssh-ed25519");
  EXPECT_EQ(q.Bits, 256);
  // ssh-keygen -l prints the bit count and then the fingerprint, so the output must start with 256
  // and the same fingerprint.
  EXPECT_EQ(listed.rfind("256 " + q.Fingerprint + " ", 0), 0u) << listed << " vs " << q.Fingerprint;
  EXPECT_EQ(q.Text, "The authenticity of server can not be verified.\r\n"
                    "Fingerprint for the key received from server: " + q.Fingerprint + ".\r\n"
                    "Key type: ssh-ed25519.\r\n"
                    "Key length: 256 bits.\r\n"
                    "Are you sure you want to continue connecting?");

  answer = true;
  ASSERT_TRUE(logon.LogonByIni(session, "SourceDB"));
  // The accepted logon asked a second time, and the third logon finds the stored key and asks
  // nothing.
  EXPECT_EQ(asked.size(), 2u);
  logon.Logoff();
  ASSERT_TRUE(logon.LogonByIni(session, "SourceDB"));
  EXPECT_EQ(asked.size(), 2u) << "a stored key must not be asked about again";
  logon.Logoff();

  // A command-line run, which installs no asker, now trusts the key.
  SetSSHHostKeyAsker(nullptr);
  // With the key already stored, no asker is needed for the logon to succeed.
  EXPECT_TRUE(logon.LogonByIni(session, "SourceDB"));
}

TEST_F(SSHTunnelTest, LocalPortSkipsTakenPortsUpToTwentyAttempts) {
  Trust(sshd_->KnownHostsLine());
  std::vector<int> held = HoldPorts(3);
  ASSERT_EQ(held.size(), 3u);
  const int base = LocalPortOf(held[0]);
  // Closing only held[2] leaves base and base+1 taken and base+2 free.
  close(held[2]);  // base and base+1 stay taken
  // LocalPortNumber is the first local port the tunnel tries, and it steps up one port at a time
  // from there.
  Tunnel().LocalPortNumber = base;
  ASSERT_TRUE(logon.LogonByIni(KeySession(sshd_->ClientKeyFile()), "SourceDB"));
  EXPECT_EQ(logon.Tunnel().LocalPort(), base + 2);
  EXPECT_EQ(logon.Connection().Port, base + 2);
  logon.Logoff();
  for (int fd : held) close(fd);

  // PortAttempts taken ports in a row from the start port use up every attempt, and the error text
  // is compared verbatim.
  held = HoldPorts(TSSHConnection::PortAttempts);
  ASSERT_EQ(held.size(), static_cast<size_t>(TSSHConnection::PortAttempts));
  Tunnel().LocalPortNumber = LocalPortOf(held[0]);
  EXPECT_EQ(LogonError(KeySession(sshd_->ClientKeyFile())),
            kPrefix + "Can not use SSH tunneling: bing listen port error.");
  EXPECT_FALSE(logon.IsConnected());
  for (int fd : held) close(fd);
}

// Echoes each connection's bytes back and closes its side after the
// client's end of data.
class EchoServer {
 public:
  // Listening on port 0 lets the system pick a free port, which Port reads back from the socket.
  EchoServer() : fd_(ListenOnLoopback(0)) {
    thread_ = std::thread([this] {
      for (;;) {
        // accept fails once the destructor shuts the listening socket down, and that ends the
        // loop.
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // Each connection gets its own worker thread; only the accept thread adds to workers_, and
        // the destructor joins them after that thread.
        workers_.emplace_back([c] {
          std::vector<char> buf(7000);
          for (;;) {
            ssize_t n = recv(c, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
              // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
              // SIGPIPE.
              ssize_t w = send(c, buf.data() + off, static_cast<size_t>(n - off), MSG_NOSIGNAL);
              if (w <= 0) break;
              off += w;
            }
          }
          // Closing the write side after the client's end of data tells the client that the echo
          // is complete.
          shutdown(c, SHUT_WR);
          close(c);
        });
      }
    });
  }
  ~EchoServer() {
    // shutdown wakes the accept that is blocked on the listening socket, so the thread can be
    // joined.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (auto& w : workers_) w.join();
  }
  int Port() const { return LocalPortOf(fd_); }

 private:
  int fd_;
  std::thread thread_;
  std::vector<std::thread> workers_;
};

TEST_F(SSHTunnelTest, RelaysConcurrentConnectionsIntactBothWays) {
  Trust(sshd_->KnownHostsLine());
  EchoServer echo;
  // A standalone tunnel with no database logon, forwarding to the echo server.
  TSSHConnection tunnel;
  TSSHConnectionOption option;
  option.SSHHost = "127.0.0.1";
  option.SSHPort = sshd_->Port();
  option.SSHUserName = sshd_->UserName();
  option.SSHKeyFile = sshd_->ClientKeyFile();
  tunnel.ApplyOption(option);
  // Giving a key file makes the tunnel choose public-key authentication.
  EXPECT_EQ(tunnel.AuthKind, "PublicKey");
  // The remote port is set before Open.
  tunnel.SetRemotePort(echo.Port());
  tunnel.Open();
  ASSERT_TRUE(tunnel.IsOpen());

  constexpr int kConnections = 4;
  // 17 bytes past 3 MiB, so the last chunk of every buffer size used here (7000, 50000 and 65536)
  // is partial.
  constexpr size_t kBytes = 3 * 1024 * 1024 + 17;
  std::vector<std::string> received(kConnections);
  std::vector<std::string> sent(kConnections);
  std::vector<std::thread> clients;
  for (int i = 0; i < kConnections; ++i) {
    sent[i].resize(kBytes);
    // The pattern differs per connection through i*7 and drifts every 512 bytes through b>>9, so
    // data crossing connections or arriving out of order shows up as a mismatch.
    for (size_t b = 0; b < kBytes; ++b) sent[i][b] = static_cast<char>((b * 131 + i * 7 + (b >> 9)) & 0xFF);
    clients.emplace_back([&, i] {
      int fd = ConnectToLoopback(tunnel.LocalPort());
      // A failed connect leaves received empty, and the size check then fails.
      if (fd < 0) return;
      // A separate writer lets this thread read the echo while sending, so the sockets' buffers
      // cannot fill both ways and stall; SHUT_WR then ends the echo.
      std::thread writer([&, fd] {
        for (size_t off = 0; off < kBytes;) {
          ssize_t w = send(fd, sent[i].data() + off, std::min<size_t>(kBytes - off, 50000), MSG_NOSIGNAL);
          if (w <= 0) break;
          off += static_cast<size_t>(w);
        }
        shutdown(fd, SHUT_WR);
      });
      char buf[65536];
      for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        received[i].append(buf, static_cast<size_t>(n));
      }
      writer.join();
      close(fd);
    });
  }
  for (auto& c : clients) c.join();
  for (int i = 0; i < kConnections; ++i) {
    EXPECT_EQ(received[i].size(), kBytes) << "connection " << i;
    // EXPECT_TRUE on == keeps a failure from printing megabytes of data.
    EXPECT_TRUE(received[i] == sent[i]) << "connection " << i << " came back altered";
  }
  EXPECT_TRUE(tunnel.IsOpen());

  // When the SSH server dies, a connection waiting on the tunnel ends.
  int waiting = ConnectToLoopback(tunnel.LocalPort());
  ASSERT_GE(waiting, 0);
  // A 10 second receive timeout keeps recv from hanging if the tunnel never closes the connection.
  timeval limit{10, 0};
  setsockopt(waiting, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // Let the forward open before the server goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  sshd_->Kill();
  char c;
  // Zero or a negative value both count, covering a clean close, a reset and the timeout.
  EXPECT_LE(recv(waiting, &c, 1, 0), 0);
  close(waiting);
  // Waits up to 2 seconds for the tunnel to notice that the server died.
  for (int i = 0; i < 100 && tunnel.IsOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(tunnel.IsOpen());
  tunnel.Close();
}

}  // namespace
}  // namespace rowspill::test
