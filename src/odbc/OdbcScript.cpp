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
  batches_ = SplitBatches(SQL);
  next_ = 0;
  resultNo_ = 0;
  kept_ = 0;
  skipped_.clear();
  RunBatches(KeepResult);
}

void TOdbcScript::ThrowIfLinkLost(TOdbcConnection* conn) {
  // A link that broke inside a batch cannot run the rest.
  if (conn != nullptr && !conn->Connected())
    throw EDatabaseError(lastError_.empty() ? "Communication link failure" : lastError_);
}

void TOdbcScript::RunBatches(bool mayKeep) {
  TOdbcConnection* conn = dataSet_->Connection();
  while (next_ < batches_.size()) {
    const size_t index = next_++;
    auto onError = [this, index](const std::string& error) {
      lastError_ = error;
      ++errorCount_;
      return OnError ? OnError(batches_[index], error) : TErrorAction::Abort;
    };
    auto onSkipped = [this] { skipped_.push_back(++resultNo_); };
    if (mayKeep) {
      dataSet_->OnSkippedResult = onSkipped;
      const bool open = dataSet_->ExecuteBatch(batches_[index], onError, true);
      ThrowIfLinkLost(conn);
      if (open) {
        kept_ = ++resultNo_;
        // The rest of the script needs the connection the result occupies.
        dataSet_->OnBatchEnd = [this] { RunBatches(false); };
        return;
      }
      continue;
    }
    // A query of its own: the data set may still hold its (finished) result.
    TOdbcQuery other(conn);
    other.OnSkippedResult = onSkipped;
    other.ExecuteBatch(batches_[index], onError, false);
    ThrowIfLinkLost(conn);
  }
  if (OnFinished) OnFinished(skipped_, kept_);
}

}  // namespace rowspill::odbc
