/*
 * Runs database clients and servers as child processes for the tests. Spawn forks and execs
 * without a shell, and RunProgram waits for the child and returns its exit code with the merged
 * stdout and stderr. Check turns a non-zero code into std::runtime_error. Each target builds a
 * client command line per call, and SplitRows cuts Query output into rows and then into fields at
 * kFieldSep. For the PostgreSQL and MariaDB targets, Start must succeed before any other call,
 * because it picks port_ and starts the server. Their destructors stop that server before the
 * TempDir member removes its folder.
 */
#include "support/TargetDatabase.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace rowspill::test {

namespace fs = std::filesystem;

namespace {

// Field separator of every Query. It is handed to sqlite3 and psql as their separator, and it is
// the same byte as char(31) in the MariaDB query.
constexpr char kFieldSep = '\x1f';

// Starts a program without a shell; stdout and stderr go to `outFile`.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& stdinFile, const std::string& outFile) {
  // These are pointers into argv's own strings, ended by the nullptr that execvp requires. They
  // are built before fork so the child only opens files, redirects and execs.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // An empty stdinFile gives the child /dev/null, so a client that reads input sees end of file.
  const std::string in = stdinFile.empty() ? std::string("/dev/null") : stdinFile;
  // Everything the child needs is prepared before fork.
  const pid_t pid = fork();
  // In the child, stdout and stderr both go to the one truncated outFile, so messages and results
  // are interleaved in the order they were written. Exit status 126 means a file could not be
  // opened, and 127 means execvp failed, for example because the program was not found.
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY);
    const int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0) _exit(126);
    dup2(i, 0);
    dup2(o, 1);
    dup2(o, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::string Slurp(const std::string& file) { return ReadFileBytes(file); }

// Splits at rowSep, then splits each row at kFieldSep. A separator at the very end adds no empty
// row, and empty text gives no rows. For example, "1\x1fa\x1e2\x1fb\x1e" split at '\x1e' gives
// {{"1","a"},{"2","b"}}.
TTextRows SplitRows(const std::string& text, char rowSep) {
  TTextRows rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(rowSep, start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> row;
    const std::string line = text.substr(start, end - start);
    size_t f = 0;
    for (;;) {
      const size_t g = line.find(kFieldSep, f);
      row.push_back(line.substr(f, g == std::string::npos ? std::string::npos : g - f));
      if (g == std::string::npos) break;
      f = g + 1;
    }
    rows.push_back(std::move(row));
    start = end + 1;
  }
  return rows;
}

// status is RunProgram's result: the exit code, or -1 when the program was ended by a signal.
void Check(int status, const std::string& what, const std::string& output) {
  if (status != 0) throw std::runtime_error(what + " failed (" + std::to_string(status) + "): " + output);
}

}  // namespace

// The output file sits in a TempDir that is removed when this returns, after its contents have
// been read.
int RunProgram(const std::vector<std::string>& argv, const std::string& stdinFile, std::string& output) {
  TempDir tmp;
  const std::string out = tmp.File("out");
  const pid_t pid = Spawn(argv, stdinFile, out);
  if (pid < 0) throw std::runtime_error("fork failed");
  int status = 0;
  waitpid(pid, &status, 0);
  output = Slurp(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks every PATH entry (or /usr/bin:/bin when PATH is unset) plus the sbin folders for an
// executable with that name. An empty entry, as in "a::b", gives the bare name, which access
// resolves against the current directory.
bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  p += ":/usr/sbin:/sbin";
  size_t start = 0;
  // The condition uses <= so the entry after the last colon is also checked. After that entry,
  // start becomes size+1 and the loop ends.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    const fs::path candidate = fs::path(p.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Binding to port 0 lets the system pick an unused port, which getsockname reads back. The socket
// is then closed so the server can bind that port.
int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t n = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    if (s >= 0) close(s);
    throw std::runtime_error("no free loopback port");
  }
  const int port = ntohs(a.sin_port);
  close(s);
  return port;
}

// ---- SQLite ----

bool SqliteTarget::Start() {
  // sqlite3 creates the database file on first use, so Start only checks for the program and picks
  // the file name.
  if (!HaveProgram("sqlite3")) {
    why_ = "sqlite3 is not installed";
    return false;
  }
  file_ = dir_.File("target.db");
  return true;
}

void SqliteTarget::Exec(const std::string& sql) {
  std::string out;
  // The SQL goes as an argument, and -bail stops at the first error so the exit status reports it.
  Check(RunProgram({"sqlite3", "-bail", "-batch", file_, sql}, "", out), "sqlite3", out);
}

void SqliteTarget::RunScript(const std::string& file) {
  std::string out;
  Check(RunProgram({"sqlite3", "-bail", "-batch", file_}, file, out), "sqlite3 script", out);
  // Any output fails the call even when the exit status is 0. A script that prints query results
  // therefore fails here too.
  if (!out.empty()) throw std::runtime_error("sqlite3 script: " + out);
}

// Example: exprs {"id","name"} with from "t order by id" gives "select id,name from t order by
// id". -newline ends each row with the row separator, and -nullvalue prints NULL as kNull.
TTextRows SqliteTarget::Query(const std::vector<std::string>& exprs, const std::string& from) {
  std::string sql = "select ";
  for (size_t i = 0; i < exprs.size(); ++i) sql += (i ? "," : "") + exprs[i];
  sql += " from " + from;
  std::string out;
  Check(RunProgram({"sqlite3", "-bail", "-batch", "-noheader", "-separator", std::string(1, kFieldSep), "-newline",
                    "\x1e", "-nullvalue", kNull, file_, sql},
                   "", out),
        "sqlite3 query", out);
  return SplitRows(out, '\x1e');
}

// ---- PostgreSQL ----

namespace {

// Debian keeps the server programs out of PATH, in
// /usr/lib/postgresql/<version>/bin: the newest version there, else PATH.
std::string PgProgram(const std::string& name) {
  // Candidates are compared as whole path strings, and the greatest one wins. A missing
  // /usr/lib/postgresql only sets ec and yields no entries. If nothing is found, the bare name is
  // used when it is on PATH; otherwise the result is empty, which Start treats as not installed.
  std::string best;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path candidate = e.path() / "bin" / name;
    if (access(candidate.c_str(), X_OK) == 0 && candidate.string() > best) best = candidate.string();
  }
  if (!best.empty()) return best;
  return HaveProgram(name) ? name : std::string();
}

}  // namespace

// Only a server that Start brought up is stopped, as the same user, in immediate mode, and
// failures are ignored. This body runs before dir_ is destroyed, so the data folder is removed
// only after the server is down.
PostgresTarget::~PostgresTarget() {
  if (!running_) return;
  std::vector<std::string> stop = asUser_;
  for (const std::string& a : std::vector<std::string>{PgProgram("pg_ctl"), "-D", data_, "-m", "immediate", "-w", "stop"}) stop.push_back(a);
  std::string out;
  RunProgram(stop, "", out);
}

bool PostgresTarget::Start() {
  if (PgProgram("initdb").empty() || PgProgram("pg_ctl").empty() || !HaveProgram("psql")) {
    why_ = "PostgreSQL (initdb, pg_ctl, psql) is not installed";
    return false;
  }
  data_ = dir_.File("pgdata");
  if (geteuid() == 0) {
    // The server refuses to run as root: it runs as the postgres account.
    if (!HaveProgram("runuser") || std::system("id postgres >/dev/null 2>&1") != 0) {
      why_ = "running as root without a postgres account to start PostgreSQL";
      return false;
    }
    // This prefix goes before initdb and before pg_ctl start and stop. psql runs without it.
    asUser_ = {"runuser", "-u", "postgres", "--"};
    std::string out;
    // Only the temporary folder is chowned. The data folder does not exist yet, so initdb creates
    // it already owned by postgres.
    if (RunProgram({"chown", "postgres", dir_.Path().string()}, "", out) != 0) {
      why_ = "cannot hand the data folder to postgres: " + out;
      return false;
    }
  }
  std::vector<std::string> init = asUser_;
  // Trust authentication for the postgres user lets psql connect without a password.
  for (const std::string& a : std::vector<std::string>{PgProgram("initdb"), "-D", data_, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C", "--no-sync"})
    init.push_back(a);
  std::string out;
  if (RunProgram(init, "", out) != 0) {
    why_ = "initdb failed: " + out;
    return false;
  }
  // The port is chosen only after initdb succeeds. The server listens on it through -p, and -k
  // puts the socket in the data folder.
  port_ = FreeLoopbackPort();
  std::vector<std::string> start = asUser_;
  // With -w -t 60, pg_ctl waits up to 60 seconds until the server accepts connections, so clients
  // can connect right after Start.
  for (const std::string& a :
       std::vector<std::string>{PgProgram("pg_ctl"), "-D", data_, "-l", data_ + "/server.log", "-w", "-t", "60", "-o",
        "-p " + std::to_string(port_) + " -k " + data_ +
            " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c TimeZone=UTC",
        "start"})
    start.push_back(a);
  if (RunProgram(start, "", out) != 0) {
    why_ = "PostgreSQL did not start: " + out + Slurp(data_ + "/server.log");
    return false;
  }
  // Set only after a successful start, so the destructor runs stop only for a started server.
  running_ = true;
  return true;
}

std::vector<std::string> PostgresTarget::Psql() const {
  return {"psql", "-X", "-q", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "postgres", "-d", "postgres",
          "-v", "ON_ERROR_STOP=1"};
}

void PostgresTarget::Exec(const std::string& sql) {
  std::vector<std::string> a = Psql();
  a.push_back("-c");
  a.push_back(sql);
  std::string out;
  Check(RunProgram(a, "", out), "psql", out);
}

void PostgresTarget::RunScript(const std::string& file) {
  std::vector<std::string> a = Psql();
  a.push_back("-f");
  a.push_back(file);
  std::string out;
  Check(RunProgram(a, "", out), "psql script", out);
}

TTextRows PostgresTarget::Query(const std::vector<std::string>& exprs, const std::string& from) {
  std::string sql = "select ";
  for (size_t i = 0; i < exprs.size(); ++i) sql += (i ? "," : "") + exprs[i];
  sql += " from " + from;
  std::vector<std::string> a = Psql();
  // -A gives unaligned output, -t gives rows only, -F and -R set the separators SplitRows expects,
  // and null= prints NULL as kNull.
  for (const std::string& x : std::vector<std::string>{"-A", "-t", "-F", std::string(1, kFieldSep), "-R", std::string("\x1e"), "-P",
                              std::string("null=") + kNull, "-c", sql})
    a.push_back(x);
  std::string out;
  Check(RunProgram(a, "", out), "psql query", out);
  // psql ends its output with a newline; left in place, it would become part of the last field.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return SplitRows(out, '\x1e');
}

// ---- MariaDB ----

MariaDbTarget::~MariaDbTarget() {
  // pid_ is positive only while the server that Start spawned may still be running. The destructor
  // sends SIGTERM and polls every 100 ms up to 300 times (30 seconds). After that it sends SIGKILL
  // and waits until the process ends, so no zombie is left.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool MariaDbTarget::Start() {
  if (!HaveProgram("mariadbd") || !HaveProgram("mariadb-install-db") || !HaveProgram("mariadb")) {
    why_ = "MariaDB (mariadbd, mariadb-install-db, mariadb) is not installed";
    return false;
  }
  const std::string data = dir_.File("data");
  const std::string user = geteuid() == 0 ? "--user=root" : "--user=" + std::string(std::getenv("USER") ? std::getenv("USER") : "");
  std::string out;
  // --no-defaults keeps option files out. --skip-test-db means the test database does not exist
  // until Exec creates it.
  if (RunProgram({"mariadb-install-db", "--no-defaults", "--datadir=" + data, user, "--auth-root-authentication-method=normal",
                  "--skip-test-db", "--skip-name-resolve"},
                 "", out) != 0) {
    why_ = "mariadb-install-db failed: " + out;
    return false;
  }
  port_ = FreeLoopbackPort();
  // The server runs as a direct child, so pid_ lets the destructor stop it. Its output goes to
  // server.log.
  pid_ = Spawn({"mariadbd", "--no-defaults", "--datadir=" + data, user, "--port=" + std::to_string(port_),
                "--bind-address=127.0.0.1", "--socket=" + dir_.File("mysqld.sock"), "--pid-file=" + dir_.File("mysqld.pid"),
                "--skip-name-resolve", "--innodb-flush-log-at-trx-commit=0", "--character-set-server=utf8mb4",
                "--collation-server=utf8mb4_bin", "--default-time-zone=+00:00"},
               "", dir_.File("server.log"));
  // Tries "select 1" up to 600 times, 100 ms apart, which is about a minute. The first success
  // ends Start.
  for (int i = 0; i < 600; ++i) {
    if (RunProgram({"mariadb", "--no-defaults", "-h", "127.0.0.1", "-P", std::to_string(port_), "-u", "root", "-e", "select 1"},
                   "", out) == 0)
      return true;
    int status = 0;
    // A server that has exited is reaped here, and pid_ becomes -1 so the destructor sends no
    // signal.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why_ = "mariadbd ended at start: " + Slurp(dir_.File("server.log"));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  why_ = "mariadbd did not answer within a minute: " + Slurp(dir_.File("server.log"));
  return false;
}

// --batch with --skip-column-names prints one line per row. Every command uses database test,
// which only Exec creates, so RunScript and Query need an earlier Exec.
std::vector<std::string> MariaDbTarget::Client() const {
  return {"mariadb", "--no-defaults", "-h", "127.0.0.1", "-P", std::to_string(port_), "-u", "root",
          "--default-character-set=utf8mb4", "--batch", "--raw", "--skip-column-names", "test"};
}

void MariaDbTarget::Exec(const std::string& sql) {
  std::string out;
  Check(RunProgram({"mariadb", "--no-defaults", "-h", "127.0.0.1", "-P", std::to_string(port_), "-u", "root", "-e",
                    "create database if not exists test"},
                   "", out),
        "mariadb", out);
  std::vector<std::string> a = Client();
  a.push_back("-e");
  a.push_back(sql);
  Check(RunProgram(a, "", out), "mariadb", out);
}

void MariaDbTarget::RunScript(const std::string& file) {
  std::string out;
  Check(RunProgram(Client(), file, out), "mariadb script", out);
}

TTextRows MariaDbTarget::Query(const std::vector<std::string>& exprs, const std::string& from) {
  // One text per row, the values joined by a separator byte, so tabs inside
  // values survive the client's batch output.
  std::string sql = "select concat_ws(char(31)";
  // ifnull puts kNull in place of NULL, because concat_ws skips NULL arguments, which would shift
  // the fields. Example: {"id"} gives "select concat_ws(char(31),ifnull(cast(id as
  // char),'<NULL>')) from t".
  for (const auto& e : exprs) sql += ",ifnull(cast(" + e + " as char),'" + kNull + "')";
  sql += ") from " + from;
  std::vector<std::string> a = Client();
  a.push_back("-e");
  a.push_back(sql);
  std::string out;
  Check(RunProgram(a, "", out), "mariadb query", out);
  // The client prints one line per row, so rows are split at newlines.
  return SplitRows(out, '\n');
}

}  // namespace rowspill::test
