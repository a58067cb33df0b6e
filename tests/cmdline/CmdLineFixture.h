// The fixture of the headless-run tests: the sample server with the demo
// database, a work folder with its own data and config homes, and the real
// program started in it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill::test {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& p) { return ReadFileBytes(p.string()); }

// Log lines without their time stamps.
inline std::vector<std::string> LogLines(const fs::path& p) {
  std::vector<std::string> out;
  std::istringstream in(ReadText(p));
  std::string line;
  static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::regex_replace(line, stamp, ""));
  }
  return out;
}

// The session's stored (scrambled) password replaced by a wrong one in
// clear text, which the logon accepts with PasswordEncrypted=0.
inline std::string WrongPassword(const std::string& session) {
  std::string t = std::regex_replace(session, std::regex("PasswordEncrypted=1"), "PasswordEncrypted=0");
  return std::regex_replace(t, std::regex("\nPassword=[0-9a-fA-F]+"), "\nPassword=wrong");
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& want) {
  for (const auto& l : lines)
    if (l == want) return true;
  return false;
}

// How a run of the program is set up beyond its arguments.
struct RunOptions {
  // RLIMIT_FSIZE for the program (0: none): writes beyond it fail as on a
  // full disk.
  rlim_t fileSizeLimit = 0;
  // Where the program's standard error goes (empty: inherited).
  fs::path stderrFile;
  // A run still going after this is killed and reported as -2.
  std::chrono::seconds timeout{120};
};

class CmdLineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.AddLogin("demo", "demo");
    server_.ExecSqlite("Demo", "dbo", ReadText(fs::path(ROWSPILL_SOURCE_DIR) / "examples/demo/Demo.dbo.sql"));
    server_.Start();
    work_ = dir_.Path();
    fs::create_directories(work_ / "home/data");
    fs::create_directories(work_ / "home/config");
  }

  // The example session with the server's port, written into the work folder.
  fs::path Session(const std::string& name) { return SessionAs(name, name, {}); }

  // The example session `name` with each (pattern, replacement) applied,
  // written into the work folder as `as`.
  fs::path SessionAs(const std::string& name, const std::string& as,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = ReadText(fs::path(ROWSPILL_SOURCE_DIR) / "examples/sessions" / name);
    text = std::regex_replace(text, std::regex("Port=14330"), "Port=" + std::to_string(server_.Port()));
    for (const auto& [pattern, replacement] : edits) text = std::regex_replace(text, std::regex(pattern), replacement);
    fs::path p = work_ / as;
    WriteFileBytes(p.string(), text);
    return p;
  }

  // Runs the program in the work folder; returns its exit status, -1 when it
  // died of a signal and -2 when it ran past the timeout. The child's
  // environment and arguments are made before the fork: between fork and
  // exec only async-signal-safe calls are allowed.
  int Run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view entry(*e);
      if (entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("XDG_CONFIG_HOME=") ||
          entry.starts_with("DISPLAY="))
        continue;
      env.emplace_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + (work_ / "home/data").string());
    env.push_back("XDG_CONFIG_HOME=" + (work_ / "home/config").string());
    std::vector<std::string> argStrings{ROWSPILL_PROGRAM};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dir = work_.string();
    std::string errFile = options.stderrFile.string();
    struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};

    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      if (options.fileSizeLimit > 0) {
        // A failed write must come back as an error, not end the process.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, nullptr);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      if (!errFile.empty()) {
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(125);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    int status = 0;
    for (;;) {
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void ExpectSameAsExpected(const fs::path& produced, const std::string& expectedName) {
    fs::path expected = fs::path(ROWSPILL_SOURCE_DIR) / "tests/cmdline/expected" / expectedName;
    ASSERT_TRUE(fs::exists(produced)) << produced;
    EXPECT_EQ(ReadText(produced), ReadText(expected)) << produced << " differs from " << expected;
  }

  // Logon keys for runs without a session file (SQL scripts).
  std::vector<std::string> LogonKeys() const {
    return {"server=127.0.0.1", "port=" + std::to_string(server_.Port()), "database=Demo",
            "username=demo", "password=demo", "auth=server"};
  }
  std::vector<std::string> With(std::vector<std::string> args) const {
    for (auto& k : LogonKeys()) args.push_back(k);
    return args;
  }

  SampleServer server_;
  TempDir dir_;
  fs::path work_;
};

}  // namespace rowspill::test
