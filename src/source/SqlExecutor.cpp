/*
 * Runs SQL text as a script through a query and script pair made once per executor. Each call logs
 * the text, points the query at the current connection and closes the query, whether the script
 * succeeds or raises.
 */
#include "source/SqlExecutor.h"

#include "base/Errors.h"
#include "odbc/OdbcQuery.h"
#include "odbc/OdbcScript.h"
#include "services/Log.h"
#include "source/DBConnection.h"

namespace rowspill {

TUniSqlExecutor::TUniSqlExecutor(TDBConnection* connection)
    : connection_(connection),
      query_(std::make_unique<odbc::TOdbcQuery>()),
      script_(std::make_unique<odbc::TOdbcScript>(query_.get())) {}

TUniSqlExecutor::~TUniSqlExecutor() = default;

bool TUniSqlExecutor::Execute(const std::string& sql) {
  GlobalLog().Info(sql);
  success_ = true;
  if (connection_ == nullptr) throw EDatabaseError("Connection is not open");
  query_->SetConnection(&connection_->Odbc());
  script_->SQL = sql;
  script_->KeepResult = false;
  script_->OnError = [](const std::string&, const std::string&) { return odbc::TErrorAction::Abort; };
  try {
    script_->Execute();
  } catch (...) {
    // success_ stays false after a failure, so Success() reports it even though the error is
    // rethrown.
    success_ = false;
    query_->Close();
    throw;
  }
  query_->Close();
  return success_;
}

}  // namespace rowspill
