// Runs SQL scripts: the text is split into batches at GO lines only, and the
// batches run in order on the data set's connection, each exactly once.
// Each failing statement goes to OnError, which decides whether the script
// goes on; without a callback the first error aborts.
//
// With KeepResult the first result with columns of the script stays open in
// the data set; the statements after it (the rest of its batch, then the
// later batches) run when that result has been read to its end, on the same
// connection, so temporary tables and variables behave as in one session.
// Results they return are passed over and reported to OnFinished.
//
// Does not own the data set, which must outlive the script's run (the
// later batches run from the data set's reading).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "odbc/OdbcQuery.h"

namespace rowspill::odbc {

class TOdbcScript {
 public:
  using TErrorCallback = std::function<TErrorAction(const std::string& statement, const std::string& error)>;
  // skipped: the numbers (1-based, in the order the script returned them)
  // of the results with columns that were passed over; kept: the number of
  // the result left open in the data set, 0 when none.
  using TFinishedCallback = std::function<void(const std::vector<int>& skipped, int kept)>;

  explicit TOdbcScript(TOdbcQuery* dataSet = nullptr) : dataSet_(dataSet) {}

  void SetDataSet(TOdbcQuery* dataSet) { dataSet_ = dataSet; }
  TOdbcQuery* DataSet() const { return dataSet_; }

  std::string SQL;
  TErrorCallback OnError;
  // Called once the whole script has run (with KeepResult, when the kept
  // result has been read to its end).
  TFinishedCallback OnFinished;
  // False: run every statement to its end and keep no result open (scripts
  // run for their effect).
  bool KeepResult = true;

  // Raises EDatabaseError when a statement's error is answered with Abort,
  // or when the connection is lost. REQUIRES: a data set with a connection.
  void Execute();

  // The error text of the last failing statement of the last Execute().
  const std::string& LastError() const { return lastError_; }
  int ErrorCount() const { return errorCount_; }

 private:
  // Runs the batches from next_ on; keeps the first result with columns when
  // `mayKeep`. Calls OnFinished when no result is kept.
  void RunBatches(bool mayKeep);
  void ThrowIfLinkLost(TOdbcConnection* conn);

  TOdbcQuery* dataSet_;
  std::vector<std::string> batches_;
  size_t next_ = 0;
  int resultNo_ = 0;
  int kept_ = 0;
  std::vector<int> skipped_;
  std::string lastError_;
  int errorCount_ = 0;
};

}  // namespace rowspill::odbc
