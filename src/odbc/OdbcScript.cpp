#include "odbc/OdbcScript.h"

#include "base/Errors.h"
#include "odbc/OdbcConnection.h"
#include "odbc/SqlText.h"

namespace rowspill::odbc {

void TOdbcScript::Execute() {
  if (dataSet_ == nullptr) throw EDatabaseError("Script has no data set");
  lastError_.clear();
  errorCount_ = 0;
  dataSet_->Close();
  for (const std::string& batch : SplitBatches(SQL)) {
    auto onError = [&](const std::string& error) {
      lastError_ = error;
      ++errorCount_;
      return OnError ? OnError(batch, error) : TErrorAction::Abort;
    };
    dataSet_->ExecuteBatch(batch, onError, KeepResult);
    // A link that broke inside the batch cannot run the rest.
    TOdbcConnection* conn = dataSet_->Connection();
    if (conn != nullptr && !conn->Connected())
      throw EDatabaseError(lastError_.empty() ? "Communication link failure" : lastError_);
  }
}

}  // namespace rowspill::odbc
