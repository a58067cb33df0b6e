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
#include <string>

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
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // Records converted in all items of the last run.
  int Total = 0;
  TConvertSession* ConvertSession = nullptr;
  TConvertOutputer* ConvertOutputer = nullptr;

 private:
  // The outputer's line (when there is one) and the same text in the debug
  // log.
  void Output(const std::string& text);
  void ReportFailure(const std::exception& error, const std::string& where);
  void ReportItemResult(const std::string& result);
  // Interactive runs keep a copy of the session as "recent.<ext>" in the
  // application data folder and its text in the debug log.
  void DumpRecentSession();

  std::atomic<bool> stopped_{false};
  TGridDataConverter converter_;
};

}  // namespace rowspill
