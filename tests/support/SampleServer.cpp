/*
 * Runs the sample database server for tests over SQLite files in a temporary folder. ExecSqlite
 * and QuerySqlite reach those files directly. Start spawns the server with the stored logins on a
 * kernel-chosen loopback port and learns that port from its first output line, which
 * OdbcConnectionString then uses. Stop, also run by the destructor, ends the process.
 */
#include "support/SampleServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace rowspill::test {
namespace {

// "(max)" is T-SQL; SQLite type names take numbers only. Strings and quoted
// names are left alone.
std::string MaxToMinusOne(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  char quote = 0;
  // Characters inside single or double quotes are copied untouched until the matching quote, so
  // 'x(max)' in a literal stays as written.
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    // At an opening parenthesis it looks ahead past spaces for a lowercased word of letters and
    // more spaces; only max followed by a closing parenthesis is replaced. Example: nvarchar( MAX
    // ) becomes nvarchar(-1) with i moved onto the closing parenthesis, while nvarchar(50) is
    // copied unchanged because the word is empty.
    if (c == '(') {
      std::string word;
      size_t j = i + 1;
      while (j < sql.size() && sql[j] == ' ') ++j;
      size_t k = j;
      while (k < sql.size() && std::isalpha(static_cast<unsigned char>(sql[k]))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[k++])));
      while (k < sql.size() && sql[k] == ' ') ++k;
      if (word == "max" && k < sql.size() && sql[k] == ')') {
        out += "(-1)";
        i = k;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

SampleServer::SampleServer() { logins_.emplace_back(kUser, kPassword); }

SampleServer::~SampleServer() { Stop(); }

std::string SampleServer::BinaryPath() {
  const char* over = std::getenv("ROWSPILL_SAMPLESERVER");
  if (over != nullptr && *over != '\0') return over;
  return std::string(ROWSPILL_BIN_DIR) + "/sampleserver";
}

void SampleServer::AddLogin(const std::string& user, const std::string& password) {
  logins_.emplace_back(user, password);
}

void SampleServer::ExecSqlite(const std::string& database, const std::string& schema,
                              const std::string& sql) {
  const std::filesystem::path folder = dir_.Path() / database;
  std::filesystem::create_directories(folder);
  const std::string file = (folder / (schema + ".sqlite")).string();
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file + ": " + msg);
  }
  // A 10 s busy timeout makes statements wait for locks held by another connection, such as the
  // running server, instead of failing at once.
  sqlite3_busy_timeout(db, 10000);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, MaxToMinusOne(sql).c_str(), nullptr, nullptr, &err);
  // The error text is copied before sqlite3_free releases it, and the handle is closed before
  // throwing.
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQLite error in " + file + ": " + msg);
}

std::string SampleServer::QuerySqlite(const std::string& database, const std::string& schema,
                                      const std::string& sql) {
  const std::string file = (dir_.Path() / database / (schema + ".sqlite")).string();
  sqlite3* db = nullptr;
  // Opened read-only without create, so a missing database or schema file is an error rather than
  // a new empty file.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file + ": " + msg);
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* stmt = nullptr;
  std::string value;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    // Only column 0 of the first row is read; NULL or no row leaves value empty, and both count as
    // success.
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (text != nullptr) value.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
  }
  const std::string msg = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQLite error in " + file + ": " + msg);
  return value;
}

void SampleServer::Start(const std::vector<std::string>& extraArgs) {
  if (Running()) throw std::runtime_error("sample server already running");
  // Port 0 lets the server bind any free port; the loop below reads the one it got from its
  // standard output.
  std::vector<std::string> args{BinaryPath(), "--listen", "127.0.0.1:0", "--data", DataDir()};
  for (const auto& [user, password] : logins_) {
    args.push_back("--login");
    args.push_back(user + ":" + password);
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // The pipe carries the server's standard output; the write end is closed here after spawning so
  // a read sees end-of-file if the server exits early.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " + args[0] + " (build the sampleserver target first)");
  }
  pid_ = pid;

  // Wait for "listening on 127.0.0.1:PORT".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Reads until a newline, the 10 s deadline, a poll timeout or end-of-file; whatever text came is
  // kept for the error message.
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[256];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  const std::string prefix = "listening on ";
  const size_t at = line.find(prefix);
  const size_t colon = line.rfind(':');
  if (at == std::string::npos || colon == std::string::npos || colon < at) {
    Stop();
    throw std::runtime_error("sample server did not start; it said: " + line);
  }
  port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
}

int SampleServer::Stop() {
  // A pid_ of 0 or below means not running, so repeated calls and the destructor do nothing.
  if (pid_ <= 0) return 0;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    // If waitpid fails or the server outlives SIGTERM by 10 s, SIGKILL and a blocking wait end it
    // and -1 is returned.
    if (r < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SampleServer::OdbcConnectionString(const std::string& database) const {
  return OdbcConnectionString(database, kUser, kPassword);
}

std::string SampleServer::OdbcConnectionString(const std::string& database, const std::string& user,
                                               const std::string& password) const {
  return "Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(port_) + ";Database=" + database +
         ";UID=" + user + ";PWD=" + password + ";TDS_Version=7.4;ClientCharset=UTF-8";
}

}  // namespace rowspill::test
