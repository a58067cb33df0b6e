// TQueryWorker: runs the query window's SQL on a connection of its own, on
// a thread of its own, so the window stays responsive and a run can be
// cancelled. The worker object lives in that thread; the window talks to it
// only through queued calls (Run, Fetch, Abandon, Reconnect) and its
// signals, except Cancel(), which any thread may call.
//
// A run splits the text into batches at GO lines and walks every result of
// every batch. A result with columns is written to a TResultStore; once it
// holds `prefetchRows` rows the worker pauses on that result (the server
// keeps the rest) until the window asks for more with Fetch; the
// statements after it run when it has been read to its end. The first
// statement error ends the run.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "odbc/OdbcBatch.h"
#include "odbc/OdbcConnection.h"
#include "ui/query/EditableResult.h"

namespace rowspill {

class TDBConnection;
class TResultStore;
class TTableInfo;

struct TQueryResult {
  int Index = 0;  // 1-based, in the order of the run
  std::vector<odbc::TOdbcField> Fields;
  std::shared_ptr<TResultStore> Store;
  // Set when the grid may edit the result's rows.
  std::shared_ptr<const TEditTarget> Edit;
};

struct TRunSummary {
  qint64 Affected = 0;     // rows affected by the run's statements
  int Results = 0;         // results with columns
  bool Failed = false;     // a statement failed, or the connection did
  bool Cancelled = false;
};

class TQueryWorker : public QObject {
  Q_OBJECT
 public:
  explicit TQueryWorker(odbc::TConnectParams params);
  ~TQueryWorker() override;

  // Any thread: stops the statement the worker is waiting for.
  void Cancel();

 public slots:
  // countFirst: count the rows of the first result when it does not fit the
  // prefetch (an extra count statement; the count is left out when the
  // text cannot be counted). reconnectOnError: close and reopen the
  // connection after a failed statement.
  void Run(int runId, const QString& sql, bool countFirst, bool reconnectOnError, int prefetchRows);
  // Reads up to `rows` more rows of the result the run paused on (all when
  // rows <= 0), then goes on with the run.
  void Fetch(int runId, int rows);
  // Ends a run that is paused or cancelled; a finished one is left alone.
  void Abandon(int runId);
  // Closes the connection (the next run opens it again).
  void Disconnect();
  // Stores `text` in one cell of an editable result's table (an UPDATE of
  // that column by the row's key, values bound as parameters), then keeps
  // it in the result. Empty text means NULL for a column that does not
  // hold text.
  void UpdateCell(std::shared_ptr<TQueryResult> result, qint64 row, int column, const QString& text);

 signals:
  void ResultStarted(int runId, std::shared_ptr<TQueryResult> result);
  // Rows of result `index` readable now; ended: the result is complete.
  void RowsArrived(int runId, int index, qint64 rows, bool ended);
  void RecordCount(int runId, int index, qint64 count);
  void Message(int runId, const odbc::TServerMessage& message);
  // A statement reported `count` affected rows; `total` so far in the run.
  void Affected(int runId, qint64 count, qint64 total);
  // The run paused on a result with more rows.
  void Paused(int runId);
  void Finished(int runId, const TRunSummary& summary);
  // An UpdateCell ended; when !ok, `message` says why the cell kept its value.
  void CellUpdated(std::shared_ptr<TQueryResult> result, qint64 row, int column, bool ok, const QString& message);

 private:
  void Continue();
  // True when the current result has been read to its end.
  bool Fill(int rows);
  void Finish();
  void FlushMessages();
  void Fail(const std::string& text);

  // Finds the table behind a run whose text is a single-table SELECT.
  void FindEditTable();

  std::unique_ptr<TDBConnection> db_;
  odbc::TOdbcConnection* connection_;
  std::optional<TSingleTableSelect> editShape_;
  std::unique_ptr<TTableInfo> editTable_;
  std::unique_ptr<odbc::TOdbcBatch> batch_;
  std::atomic<bool> cancelled_{false};
  int runId_ = 0;
  bool running_ = false;
  bool paused_ = false;
  bool countFirst_ = false;
  bool reconnectOnError_ = false;
  std::vector<std::string> batches_;
  size_t nextBatch_ = 0;
  std::string currentBatch_;
  std::shared_ptr<TQueryResult> current_;
  int prefetch_ = 1000;
  TRunSummary summary_;
  odbc::TResultRow row_;
};

}  // namespace rowspill

Q_DECLARE_METATYPE(std::shared_ptr<rowspill::TQueryResult>)
Q_DECLARE_METATYPE(rowspill::TRunSummary)
Q_DECLARE_METATYPE(rowspill::odbc::TServerMessage)
