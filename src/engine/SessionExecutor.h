// Session executors: run a whole convert session item by item with the
// record converter, decide each item's result ("Success", "Partly",
// "Failed"), report every step and failure to an outputer and, for
// multi-item runs, to a batch outputer, go on after a failed item, and end
// with a summary.
//
// Ownership: the session, the outputer and the batch outputer are not owned
// and must outlive the executor's Execute; the converter is owned. Made for
// one session and one run; Stop may be called while Execute runs (from the
// converter's idle callback or another thread) and takes effect at the next
// record boundary.
//
// Calling order: SetSession, SetOutputer, optionally SetBatchOutputer,
// Execute. Execute attaches the outputer to the converter's status for the
// run and detaches it at the end.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/BatchOutputer.h"
#include "engine/GridDataConverter.h"
#include "engine/Outputer.h"

namespace rowspill {

class TTaskSession;
class TConvertSession;

class TSessionExecutor {
 public:
  virtual ~TSessionExecutor() = default;

  virtual void SetSession(TTaskSession& session) { Session = &session; }
  virtual bool Execute() = 0;
  virtual void Stop() = 0;

  void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
  void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }

  TTaskSession* Session = nullptr;
  TOutputer* Outputer = nullptr;
  // Items of the last run that failed or partly failed.
  int FailedItems = 0;
  TBatchOutputer* BatchOutputer = nullptr;
};

class TConvertSessionExecutor : public TSessionExecutor {
 public:
  // Raises EInvalidCast unless the session is a TConvertSession; gives the
  // converter the session's convert item.
  void SetSession(TTaskSession& session) override;
  // Runs the session. False only when the run itself failed (its message
  // went to the outputer); failed items still give true.
  bool Execute() override;
  // Ends the item under way at its next record boundary ("Partly") and
  // starts no further item.
  void Stop() override;
  virtual void ConvertAll();

  TGridDataConverter& Converter() { return converter_; }
  // Forwarded to the converter (see TIterativeConverter::SetIdleCallback).
  void SetIdleCallback(TIterativeConverter::TIdleCallback callback) {
    converter_.SetIdleCallback(std::move(callback));
  }

  int ItemCount = 0;
  // Items run at once by a headless run of a one-file-per-table session,
  // each on its own connection, reader and writer (1: one after another);
  // for similar tables into one file, the connections that read coming
  // items ahead while the current one is written. The log, the summary and
  // the results are those of a run one item at a time. Interactive runs
  // show one item's progress, so they take one item at a time whatever
  // this says.
  int Parallel = 1;
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // Records converted in all items of the last run.
  int Total = 0;
  TConvertSession* ConvertSession = nullptr;
  TConvertOutputer* ConvertOutputer = nullptr;

  // How one item ended, for the summary.
  struct TItemOutcome {
    enum class TResult { Failed, Partly, Success };
    std::string Name;
    TResult Result = TResult::Failed;
    // Records converted; counted only for items that were not failed.
    int Records = 0;
  };

 private:
  class TWorker;
  friend class TWorker;

  // The outputer's line (when there is one) and the same text in the debug
  // log.
  void Output(TOutputer* outputer, const std::string& text);
  void Output(const std::string& text) { Output(Outputer, text); }
  // Configures and converts item `index` of `session` with `converter`,
  // reporting to `outputer`.
  // With `configLock`, unlocks it once the item is configured (or failed
  // to be).
  TItemOutcome ConvertOne(TConvertSession& session, TGridDataConverter& converter, TOutputer* outputer, int index,
                          std::unique_lock<std::mutex>* configLock = nullptr);
  // The items spread over Parallel workers, each item's outcome handed to
  // `account` on this thread in item order after its lines were written;
  // false when the session's shape or the run does not allow it (nothing
  // has run then).
  bool ConvertAllParallel(const std::function<void(const TItemOutcome&)>& account);
  // Many items into one output: the items run in order on this thread
  // while Parallel - 1 helpers read the rows of the coming ones ahead;
  // false (nothing run) when the session or the run does not allow it.
  bool ConvertAllReadingAhead(const std::function<void(const TItemOutcome&)>& account);
  void ReportFailure(TConvertSession& session, TOutputer* outputer, TGridDataConverter& converter, const std::exception& error,
                     const std::string& where);
  void ReportItemResult(TConvertSession& session, TGridDataConverter& converter, const std::string& result);
  // Interactive runs keep a copy of the session as "recent.<ext>" in the
  // application data folder and its text in the debug log.
  void DumpRecentSession();

  std::atomic<bool> stopped_{false};
  TGridDataConverter converter_;
  // The converters of a parallel run's workers, for Stop.
  std::mutex workersLock_;
  std::vector<TGridDataConverter*> workerConverters_;
};

}  // namespace rowspill
