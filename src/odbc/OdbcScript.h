// Runs SQL scripts: the text is split into batches at GO lines only, and the
// batches run in order on the data set's connection. Each failing statement
// goes to OnError, which decides whether the script goes on; without a
// callback the first error aborts. The first result with columns of the last
// batch that returns rows stays open in the data set (a later batch closes
// an earlier one's result).
//
// Does not own the data set, which must outlive Execute().
#pragma once

#include <functional>
#include <string>

#include "odbc/OdbcQuery.h"

namespace rowspill::odbc {

class TOdbcScript {
 public:
  using TErrorCallback = std::function<TErrorAction(const std::string& statement, const std::string& error)>;

  explicit TOdbcScript(TOdbcQuery* dataSet = nullptr) : dataSet_(dataSet) {}

  void SetDataSet(TOdbcQuery* dataSet) { dataSet_ = dataSet; }
  TOdbcQuery* DataSet() const { return dataSet_; }

  std::string SQL;
  TErrorCallback OnError;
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
  TOdbcQuery* dataSet_;
  std::string lastError_;
  int errorCount_ = 0;
};

}  // namespace rowspill::odbc
