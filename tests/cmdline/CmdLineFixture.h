// The fixture of the headless-run tests: the sample server with the demo
// database, a work folder with its own data and config homes, and the real
// program started in it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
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
struct RunOptions : ProgramOptions {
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
  // died of a signal and -2 when it ran past the timeout.
  int Run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return WaitForProgram(StartProgram(ROWSPILL_PROGRAM, work_, args, options),
                          static_cast<int>(options.timeout.count()));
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
