// TSqlExecutor: runs SQL text on the source connection (the headless
// "sql" run, the query window). TUniSqlExecutor runs it as a script over our
// data-access layer: batches split at GO lines, every statement run to its
// end, the first error stops the script. Does not own the connection.
#pragma once

#include <memory>
#include <string>

namespace rowspill {

class TDBConnection;
namespace odbc {
class TOdbcQuery;
class TOdbcScript;
}  // namespace odbc

class TSqlExecutor {
 public:
  virtual ~TSqlExecutor() = default;
  // Raises an error carrying the database's message when a statement fails.
  virtual bool Execute(const std::string& sql) = 0;
};

class TUniSqlExecutor : public TSqlExecutor {
 public:
  explicit TUniSqlExecutor(TDBConnection* connection);
  ~TUniSqlExecutor() override;
  bool Execute(const std::string& sql) override;
  void SetConnection(TDBConnection* connection) { connection_ = connection; }
  bool Success() const { return success_; }

 private:
  TDBConnection* connection_;
  std::unique_ptr<odbc::TOdbcQuery> query_;
  std::unique_ptr<odbc::TOdbcScript> script_;
  bool success_ = false;
};

}  // namespace rowspill
