/*
 * Drives one query run at a time on the worker's own connection. Run resets the run's state,
 * splits the text into batches, opens the connection and hands over to Continue, which walks each
 * batch's results and returns paused when a result has rows left past the prefetch. Fetch reads
 * more through Fill and re-enters Continue, and every ending (last batch, cancel, failure,
 * Abandon) goes through Finish, which emits Finished. FlushMessages forwards server messages and
 * marks the summary failed on any error. UpdateCell is separate from a run: it uses the same
 * connection, binds its values as parameters and writes the stored cell only after the UPDATE
 * succeeds.
 */
#include "ui/query/QueryWorker.h"

#include <exception>

#include "odbc/OdbcCommand.h"
#include "odbc/OdbcRecordCount.h"
#include "odbc/SqlText.h"
#include "source/DBConnection.h"
#include "source/DBDictionary.h"
#include "ui/query/ResultStore.h"

namespace rowspill {

TQueryWorker::TQueryWorker(odbc::TConnectParams params)
    : db_(std::make_unique<TDBConnection>()), connection_(&db_->Odbc()) {
  // The metatypes are registered once per process, by the first worker built, so queued signals
  // can carry these types between threads.
  static const bool registered = [] {
    qRegisterMetaType<std::shared_ptr<TQueryResult>>();
    qRegisterMetaType<TRunSummary>();
    qRegisterMetaType<odbc::TServerMessage>();
    return true;
  }();
  (void)registered;
  connection_->Params = std::move(params);
  batch_ = std::make_unique<odbc::TOdbcBatch>(*connection_);
}

TQueryWorker::~TQueryWorker() {
  // The batch is released before the connection it was built on is closed.
  batch_.reset();
  connection_->Close();
}

void TQueryWorker::Cancel() {
  // cancelled_ is atomic because this may run on another thread while the worker thread waits
  // inside the batch.
  cancelled_ = true;
  batch_->Cancel();
}

void TQueryWorker::Run(int runId, const QString& sql, bool countFirst, bool reconnectOnError, int prefetchRows) {
  // A batch left open by an earlier run, for example one paused on a result, is closed before the
  // state is reset.
  batch_->Close();
  runId_ = runId;
  running_ = true;
  paused_ = false;
  cancelled_ = false;
  countFirst_ = countFirst;
  reconnectOnError_ = reconnectOnError;
  prefetch_ = prefetchRows;
  summary_ = TRunSummary();
  current_.reset();
  batches_ = odbc::SplitBatches(sql.toStdString());
  nextBatch_ = 0;
  try {
    // A connection that cannot open ends the run through Fail, so no batch runs and Finished is
    // still emitted.
    if (!connection_->Connected()) connection_->Open();
  } catch (const std::exception& e) {
    Fail(e.what());
    return;
  }
  // The edit table is looked up before any result arrives, so Continue can build the first
  // result's edit target when its columns come.
  FindEditTable();
  Continue();
}

void TQueryWorker::FindEditTable() {
  editShape_.reset();
  editTable_.reset();
  // Only a run of exactly one batch can be editable; two batches split by a GO line leave the
  // result read-only.
  if (batches_.size() != 1) return;
  editShape_ = ParseSingleTableSelect(batches_[0]);
  if (!editShape_) return;
  try {
    std::unique_ptr<TDBDictionary> dictionary = NewDBDictionary(db_.get());
    const std::string schema = editShape_->Schema.empty() ? dictionary->GetDefaultSchema() : editShape_->Schema;
    editTable_ = dictionary->GetTableInfo(schema, editShape_->Table);
  } catch (const std::exception&) {
    // A table the dictionary cannot describe leaves the result read-only.
    editTable_.reset();
  }
}

void TQueryWorker::UpdateCell(std::shared_ptr<TQueryResult> result, qint64 row, int column, const QString& text) {
  const TEditTarget* target = result->Edit.get();
  if (!target || column < 0 || static_cast<size_t>(column) >= target->Columns.size() ||
      !target->Columns[static_cast<size_t>(column)].Writable) {
    emit CellUpdated(result, row, column, false, "This column of the result cannot be changed.");
    return;
  }
  const TEditColumn& edited = target->Columns[static_cast<size_t>(column)];
  std::optional<std::string> value;
  // Empty text binds NULL unless the column is Character: "" into an integer column binds NULL,
  // into a text column binds "".
  if (!text.isEmpty() || edited.Character) value = text.toStdString();
  const odbc::TResultRow current = result->Store->Row(row);
  // The order matches UpdateCellSql: the new value first, then one key value per KeyColumns entry,
  // taken from the row as stored.
  std::vector<std::optional<std::string>> params{value};
  for (size_t k : target->KeyColumns) params.emplace_back(current.Values[k]);
  try {
    if (!connection_->Connected()) connection_->Open();
    const int64_t changed = odbc::ExecuteWithParameters(*connection_, UpdateCellSql(*target, static_cast<size_t>(column)), params);
    // Zero affected rows counts as a failure, so the stored cell keeps its old value.
    if (changed == 0) {
      emit CellUpdated(result, row, column, false, "No row was updated: the table holds no row with this row's key any more.");
      return;
    }
  } catch (const std::exception& e) {
    emit CellUpdated(result, row, column, false, QString::fromStdString(e.what()));
    return;
  }
  // The store changes only after the UPDATE succeeded; a NULL is stored as empty text with the
  // null flag set.
  result->Store->SetValue(row, static_cast<size_t>(column), value.value_or(std::string()), !value);
  emit CellUpdated(result, row, column, true, QString());
}

void TQueryWorker::Fetch(int runId, int rows) {
  // A Fetch for an older run, or for a run that is not paused, is ignored.
  if (runId != runId_ || !paused_) return;
  paused_ = false;
  try {
    // False means rows remain: Fill has paused the run again, so Continue must not run.
    if (!Fill(rows)) return;
  } catch (const std::exception& e) {
    Fail(e.what());
    return;
  }
  Continue();
}

void TQueryWorker::Abandon(int runId) {
  if (runId != runId_ || !running_) return;
  if (paused_ || cancelled_) {
    // An earlier cancellation already in the summary is kept.
    summary_.Cancelled = cancelled_ || summary_.Cancelled;
    paused_ = false;
    Finish();
  }
}

void TQueryWorker::Disconnect() {
  batch_->Close();
  connection_->Close();
}

void TQueryWorker::Continue() {
  try {
    for (;;) {
      if (cancelled_) {
        summary_.Cancelled = true;
        break;
      }
      // With no batch open, the next batch is executed, unless a statement failed or none is left.
      if (!batch_->Open()) {
        if (summary_.Failed || nextBatch_ >= batches_.size()) break;
        currentBatch_ = batches_[nextBatch_++];
        batch_->Execute(currentBatch_);
      }
      const odbc::TOdbcBatch::TStep step = batch_->NextResult();
      FlushMessages();
      // This check comes after FlushMessages, so messages that came with the cancelled step are
      // still sent.
      if (batch_->Cancelled()) {
        summary_.Cancelled = true;
        break;
      }
      if (summary_.Failed) break;
      if (step == odbc::TOdbcBatch::TStep::RowCount) {
        summary_.Affected += batch_->AffectedRows();
        emit Affected(runId_, batch_->AffectedRows(), summary_.Affected);
        continue;
      }
      if (step != odbc::TOdbcBatch::TStep::Columns) continue;
      current_ = std::make_shared<TQueryResult>();
      current_->Index = ++summary_.Results;
      current_->Fields = batch_->Fields();
      current_->Store = std::make_shared<TResultStore>(current_->Fields.size());
      // Only the first result can be editable, and only when FindEditTable found both the shape
      // and the table.
      if (current_->Index == 1 && editShape_ && editTable_) {
        if (auto target = MakeEditTarget(*editShape_, *editTable_, current_->Fields))
          current_->Edit = std::make_shared<const TEditTarget>(std::move(*target));
      }
      emit ResultStarted(runId_, current_);
      // Fill returning false means the result holds more than the prefetch; a result that fits is
      // counted by Fill from its stored rows instead.
      if (!Fill(prefetch_)) {
        if (countFirst_ && current_->Index == 1) {
          // The connection carries this result: the count runs on its spare.
          try {
            emit RecordCount(runId_, 1, odbc::CountResultRows(*connection_, currentBatch_));
          } catch (const std::exception&) {
            // Text that cannot be counted shows no count.
          }
        }
        emit Paused(runId_);
        return;
      }
    }
  } catch (const std::exception& e) {
    FlushMessages();
    Fail(e.what());
    return;
  }
  Finish();
}

bool TQueryWorker::Fill(int rows) {
  TResultStore& store = *current_->Store;
  int read = 0;
  bool ended = false;
  // With rows <= 0 the loop reads to the end. With rows = 1000 and 2500 rows waiting, 1000 are
  // appended, ended stays false and the run pauses.
  while (rows <= 0 || read < rows) {
    if (!batch_->FetchRow(row_)) {
      ended = true;
      break;
    }
    store.Append(row_);
    ++read;
  }
  // Publish comes before RowsArrived, so the rows it reports are readable when the signal arrives.
  store.Publish();
  FlushMessages();
  if (ended && batch_->Cancelled()) summary_.Cancelled = true;
  emit RowsArrived(runId_, current_->Index, store.RowCount(), ended);
  if (ended && countFirst_ && current_->Index == 1 && !summary_.Cancelled)
    emit RecordCount(runId_, 1, store.RowCount());
  if (!ended) paused_ = true;
  return ended;
}

void TQueryWorker::FlushMessages() {
  for (odbc::TServerMessage& m : batch_->TakeMessages()) {
    // The driver's own note that it cancelled is not news to the user.
    if (batch_->Cancelled() && m.Number == 0 && m.Error) continue;
    // Any other error marks the run failed; Continue stops at its next check.
    if (m.Error) summary_.Failed = true;
    emit Message(runId_, m);
  }
}

void TQueryWorker::Fail(const std::string& text) {
  odbc::TServerMessage m;
  m.Error = true;
  m.Text = text;
  summary_.Failed = true;
  emit Message(runId_, m);
  Finish();
}

void TQueryWorker::Finish() {
  batch_->Close();
  running_ = false;
  paused_ = false;
  current_.reset();
  // An error from the reconnect below is only sent as a message; the summary sent with Finished
  // stays as it was.
  const TRunSummary summary = summary_;
  // The connection is reopened only after a failure, never after a cancellation.
  if (summary.Failed && reconnectOnError_ && !summary.Cancelled) {
    try {
      connection_->Close();
      connection_->Open();
    } catch (const std::exception& e) {
      odbc::TServerMessage m;
      m.Error = true;
      m.Text = e.what();
      emit Message(runId_, m);
    }
  }
  emit Finished(runId_, summary);
}

}  // namespace rowspill
