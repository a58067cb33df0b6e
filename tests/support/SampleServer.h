// Test fixture that runs build/bin/sampleserver (a SQL Server endpoint over
// SQLite) on a free loopback port, over a temporary data folder that the
// test fills first.
//
// Typical use:
//   rowspill::test::SampleServer server;
//   server.ExecSqlite("Sales", "dbo",
//       "CREATE TABLE Orders(ID int PRIMARY KEY, Name nvarchar(50), Note nvarchar(max));"
//       "INSERT INTO Orders VALUES (1, 'Zoë', NULL);");
//   server.Start();                       // or Start({"--drop-after-rows", "100"})
//   std::string cs = server.OdbcConnectionString("Sales");
//
// Data layout: DataDir()/<database>/<schema>.sqlite. Columns are declared
// with SQL Server type names; "(max)" may be written as in T-SQL (ExecSqlite
// stores it as "(-1)", which the server reads as max). Values are stored as
// SQLite holds them: dates and times as ISO text ("2024-05-01 13:45:00.5",
// "+02:00" offsets), uniqueidentifier as text, binary as blobs (X'0102').
// decimal/numeric/money go through SQLite's numeric affinity and so keep
// 15 significant digits. An identity column is declared either
// "int IDENTITY(1,1)" (reported as identity; inserts give the value) or
// "INTEGER PRIMARY KEY AUTOINCREMENT" (numbered by SQLite, reported as an
// int identity). Text compares as in SQLite (case-sensitive) unless a
// column is declared COLLATE NOCASE.
//
// Lifetime: the destructor stops the server (SIGTERM, then waits; SIGKILL
// after 10 s) and deletes the data folder. Not thread-safe; one per test.
// Every method that fails throws std::runtime_error with the reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace rowspill::test {

class SampleServer {
 public:
  // The login every server accepts unless the test adds its own.
  static constexpr const char* kUser = "tester";
  static constexpr const char* kPassword = "Secret#1";

  SampleServer();
  ~SampleServer();
  SampleServer(const SampleServer&) = delete;
  SampleServer& operator=(const SampleServer&) = delete;

  // Runs SQLite SQL (several statements allowed) on database/schema,
  // creating the database folder and the schema file when missing. Works
  // whether or not the server runs.
  void ExecSqlite(const std::string& database, const std::string& schema, const std::string& sql);

  // The first column of the first row of a SQLite query on database/schema,
  // as text (empty for no row or NULL). Read-only; works while the server runs.
  std::string QuerySqlite(const std::string& database, const std::string& schema, const std::string& sql);

  // Adds a login the server accepts (call before Start).
  void AddLogin(const std::string& user, const std::string& password);

  // Starts the server with the logins and extra command-line options (fault
  // injection: "--drop-after-rows", "N", "--stall-after-rows", "N",
  // "--delay-per-packet", "MS",
  // "--refuse-logins"). Returns once it listens. REQUIRES: not running.
  void Start(const std::vector<std::string>& extraArgs = {});
  // Stops the server and waits for it; returns its exit status (-1 when it
  // had to be killed). Harmless when not running.
  int Stop();
  bool Running() const { return pid_ > 0; }

  // REQUIRES: Running().
  uint16_t Port() const { return port_; }
  std::string DataDir() const { return dir_.Path().string(); }

  // Connection string for the FreeTDS ODBC driver through unixODBC.
  std::string OdbcConnectionString(const std::string& database) const;
  std::string OdbcConnectionString(const std::string& database, const std::string& user,
                                   const std::string& password) const;

  // Path of the server executable: $ROWSPILL_SAMPLESERVER when set (to run
  // the suites against, say, a sanitizer build), else build/bin/sampleserver.
  static std::string BinaryPath();

 private:
  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> logins_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace rowspill::test
