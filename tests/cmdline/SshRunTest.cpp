// Headless runs of the real program whose logon goes through an SSH tunnel
// to the sample server, with a real OpenSSH server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/ProgramRun.h"
#include "support/SampleServer.h"
#include "support/SshServer.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

class SshRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A non-empty reason means no SSH server can be run on this machine, so the whole test is
    // skipped before anything is set up.
    if (std::string why = SshServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    server_.AddLogin("demo", "demo");
    // Logins and data go to the sample server here, before StartServers calls its Start.
    server_.ExecSqlite("Demo", "dbo",
                       ReadFileBytes((fs::path(ROWSPILL_SOURCE_DIR) / "examples/demo/Demo.dbo.sql").string()));
    work_ = dir_.Path();
    // The program's data and config folders under the temporary home; the known_hosts file that
    // the tests write and read lives in home/data/Rowspill.
    fs::create_directories(work_ / "home/data/Rowspill");
    fs::create_directories(work_ / "home/config");
    sshd_ = std::make_unique<SshServer>();
  }
  // Starts both servers (the sample server with extra options).
  void StartServers(const std::vector<std::string>& sampleArgs = {}) {
    // The sample server starts first, so its port is known when Session rewrites the session text.
    server_.Start(sampleArgs);
    try {
      sshd_->Start();
    } catch (const std::exception& e) {
      // If sshd cannot be started, the test is marked skipped rather than failed.
      GTEST_SKIP() << "sshd cannot run here: " << e.what();
    }
  }
  void TrustServer() {
    // Writes the test sshd's host line in binary mode, so the bytes stay exactly as KnownHostsLine
    // gives them.
    std::ofstream(work_ / "home/data/Rowspill/known_hosts", std::ios::binary) << sshd_->KnownHostsLine();
  }

  // The example session writing to `output`; through the tunnel when `ssh`,
  // in which case the database server's own name is one that does not
  // resolve, so only the tunnel reaches the database.
  fs::path Session(const std::string& name, bool ssh, const std::string& output,
                   const std::string& table = "Customers") {
    std::string text = ReadFileBytes((fs::path(ROWSPILL_SOURCE_DIR) / "examples/sessions/customers.uld").string());
    // Each replacement swaps one literal key of the example session: with the sample server on
    // port 40000, "Port=14330" becomes "Port=40000".
    text = std::regex_replace(text, std::regex("Port=14330"), "Port=" + std::to_string(server_.Port()));
    text = std::regex_replace(text, std::regex("DestFile=output/customers.csv"), "DestFile=" + output);
    text = std::regex_replace(text, std::regex("SourceTable=Customers"), "SourceTable=" + table);
    if (ssh) {
      text = std::regex_replace(text, std::regex("Server=127.0.0.1"), "Server=db-behind-ssh.invalid");
      // The SSH keys go where UseSSH=0 stood, joined by CRLF like the session's other lines. They
      // point at the loopback sshd with its user name and client key file.
      text = std::regex_replace(text, std::regex("UseSSH=0"),
                                "UseSSH=1\r\nSSHHost=127.0.0.1\r\nSSHPort=" + std::to_string(sshd_->Port()) +
                                    "\r\nSSHUserName=" + sshd_->UserName() + "\r\nSSHKeyFile=" +
                                    sshd_->ClientKeyFile());
    }
    fs::path p = work_ / name;
    WriteFileBytes(p.string(), text);
    return p;
  }

  pid_t Spawn(const fs::path& session, const fs::path& log) {
    // Starts the program with work_ as its working folder and returns at once with its pid, so a
    // test can act while the run is under way.
    return StartProgram(ROWSPILL_PROGRAM, work_, {"session=" + session.string(), "logfile=" + log.string()});
  }
  // Waits with a limit of 60 and returns the program's exit status.
  int Run(const fs::path& session, const fs::path& log) { return WaitForProgram(Spawn(session, log), 60); }

  SampleServer server_;
  TempDir dir_;
  fs::path work_;
  std::unique_ptr<SshServer> sshd_;
};

TEST_F(SshRun, SessionThroughTheTunnelExportsTheSameBytesAsDirect) {
  StartServers();
  TrustServer();
  // Both runs must exit with status 0; the direct run gives the reference bytes for the tunnelled
  // one.
  ASSERT_EQ(Run(Session("direct.uld", false, "output/direct.csv"), work_ / "direct.log"), 0);
  ASSERT_EQ(Run(Session("tunnel.uld", true, "output/tunnel.csv"), work_ / "tunnel.log"), 0);
  std::string direct = ReadFileBytes((work_ / "output/direct.csv").string());
  std::string tunnelled = ReadFileBytes((work_ / "output/tunnel.csv").string());
  // Guards against both files being empty, which would let the equality below pass.
  ASSERT_FALSE(direct.empty()) << ReadFileBytes((work_ / "direct.log").string());
  EXPECT_EQ(tunnelled, direct) << ReadFileBytes((work_ / "tunnel.log").string()) << sshd_->Log();
  EXPECT_EQ(direct, ReadFileBytes((fs::path(ROWSPILL_SOURCE_DIR) / "tests/cmdline/expected/customers.csv").string()));
}

TEST_F(SshRun, UnknownHostKeyFailsTheHeadlessLogon) {
  StartServers();
  fs::path log = work_ / "run.log";
  // The program still exits with status 0 when the logon fails; the failure shows only in its log.
  ASSERT_EQ(Run(Session("tunnel.uld", true, "output/tunnel.csv"), log), 0);
  std::string text = ReadFileBytes(log.string());
  EXPECT_NE(text.find("Can not via ini login database Demo. At SSH connect: The host key of the SSH server 127.0.0.1:" +
                      std::to_string(sshd_->Port()) + " (ssh-ed25519 key SHA256:"),
            std::string::npos)
      << text;
  // No output file and a known_hosts file that is still empty show that the run stopped at the
  // host key check.
  EXPECT_FALSE(fs::exists(work_ / "output/tunnel.csv"));
  EXPECT_EQ(ReadFileBytes((work_ / "home/data/Rowspill/known_hosts").string()), "")
      << "a headless run must not trust a key on its own";
}

TEST_F(SshRun, SshServerDyingMidExportFailsTheItem) {
  // 20,000 rows sent slowly enough that the export is under way for seconds.
  server_.ExecSqlite("Demo", "dbo",
                     "CREATE TABLE Big(ID int PRIMARY KEY, Label nvarchar(60));"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                     "INSERT INTO Big SELECT i, 'row ' || i || ' with some text to make it longer' FROM n;");
  // Each packet from the sample server is delayed by 20, so 20,000 rows take long enough for sshd
  // to be killed in the middle.
  StartServers({"--delay-per-packet", "20"});
  TrustServer();
  fs::path log = work_ / "run.log";
  fs::path out = work_ / "output/big.csv";
  // Rows go to the temporary file until the item ends.
  fs::path partial = work_ / "output/big.csv.partial";
  pid_t pid = Spawn(Session("big.uld", true, "output/big.csv", "Big"), log);
  // Polls every 50 ms, at most 300 times (about 15 seconds), until the partial file exists and
  // holds at least one byte.
  for (int i = 0; i < 300 && !(fs::exists(partial) && fs::file_size(partial) > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(partial)) << ReadFileBytes(log.string());
  // Killing sshd cuts the tunnel while rows are still arriving.
  sshd_->Kill();
  ASSERT_EQ(WaitForProgram(pid, 60), 0) << "the run must end, not hang on the dead tunnel";
  std::string text = ReadFileBytes(log.string());
  EXPECT_NE(text.find("Convert Failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("Success"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(out)) << "a cut export must not stand under the final name";
  // The partial file is gone as well, so a cut export leaves neither file behind.
  EXPECT_FALSE(fs::exists(partial));
}

}  // namespace
}  // namespace rowspill::test
