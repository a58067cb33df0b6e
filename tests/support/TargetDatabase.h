// Real target databases for tests of generated SQL scripts: SQLite through
// the sqlite3 program, and PostgreSQL and MariaDB servers started on a free
// loopback port over a temporary data folder and stopped (folder removed)
// by the destructor.
//
// Typical use:
//   rowspill::test::PostgresTarget pg;
//   if (!pg.Start()) GTEST_SKIP() << pg.Why();
//   pg.Exec("create table t (id int)");
//   pg.RunScript("/tmp/x.sql");           // stops at the first error
//   auto rows = pg.Query({"id", "name"}, "t order by id");
//
// Query selects the expressions from the rest of a statement and returns
// each row as the expressions' texts; a NULL is kNull. Values must not hold
// line breaks. Every
// failing call throws std::runtime_error with the client's messages. Not
// thread-safe; one object per suite is plenty (a start takes seconds).
#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace rowspill::test {

inline constexpr const char* kNull = "<NULL>";
using TTextRows = std::vector<std::vector<std::string>>;

// Runs a program (no shell) with stdin from a file (empty: /dev/null),
// returns its exit status and fills `output` with stdout and stderr.
int RunProgram(const std::vector<std::string>& argv, const std::string& stdinFile, std::string& output);
// Whether a program of that name is on PATH.
bool HaveProgram(const std::string& name);
// A loopback TCP port that was free a moment ago.
int FreeLoopbackPort();

class TargetDatabase {
 public:
  virtual ~TargetDatabase() = default;
  // Brings the database up; false (with Why) when this machine cannot.
  virtual bool Start() = 0;
  const std::string& Why() const { return why_; }
  virtual void Exec(const std::string& sql) = 0;
  // Runs a script file, failing at its first error.
  virtual void RunScript(const std::string& file) = 0;
  virtual TTextRows Query(const std::vector<std::string>& exprs, const std::string& from) = 0;

 protected:
  std::string why_;
};

class SqliteTarget : public TargetDatabase {
 public:
  bool Start() override;
  void Exec(const std::string& sql) override;
  void RunScript(const std::string& file) override;
  TTextRows Query(const std::vector<std::string>& exprs, const std::string& from) override;

 private:
  TempDir dir_;
  std::string file_;
};

class PostgresTarget : public TargetDatabase {
 public:
  ~PostgresTarget() override;
  bool Start() override;
  void Exec(const std::string& sql) override;
  void RunScript(const std::string& file) override;
  TTextRows Query(const std::vector<std::string>& exprs, const std::string& from) override;
  int Port() const { return port_; }

 private:
  std::vector<std::string> Psql() const;
  TempDir dir_;
  std::string data_;
  std::vector<std::string> asUser_;  // runuser prefix when running as root
  int port_ = 0;
  bool running_ = false;
};

class MariaDbTarget : public TargetDatabase {
 public:
  ~MariaDbTarget() override;
  bool Start() override;
  void Exec(const std::string& sql) override;
  void RunScript(const std::string& file) override;
  TTextRows Query(const std::vector<std::string>& exprs, const std::string& from) override;
  int Port() const { return port_; }

 private:
  std::vector<std::string> Client() const;
  TempDir dir_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace rowspill::test
