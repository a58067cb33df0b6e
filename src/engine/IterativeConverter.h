// TIterativeConverter: the generic record loop of one convert item:
// Init, StartConvert, the per-record steps with their stop conditions,
// EndConvert, and Finish whatever happened. Subclasses supply the steps.
//
// The converter owns its TConvertStatus; outputers bind to its events.
// Execute runs on the caller's thread; Stop may be called from the idle
// callback (which the interactive run uses to process window events
// between records) or from another thread, and takes effect at the next
// record boundary.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/ConvertStatus.h"

namespace rowspill {

class TIterativeConverter {
 public:
  // Called after every record. The interactive run installs one that
  // processes pending window events (it throttles itself); headless runs
  // install none.
  using TIdleCallback = std::function<void()>;

  virtual ~TIterativeConverter() = default;

  // Runs one item. True when it ran to its end or stopped by a stop
  // condition; raises when a step failed in a way the steps do not absorb
  // (Finish has run by then).
  bool Execute();
  void Stop() { stopped_.store(true, std::memory_order_relaxed); }
  bool IsStopped() const { return stopped_.load(std::memory_order_relaxed); }

  void SetIdleCallback(TIdleCallback callback) { idle_ = std::move(callback); }

  TConvertStatus& Status() { return status_; }
  const TConvertStatus& Status() const { return status_; }

  // The error allowance of the current item; 0 or less means no limit.
  int MaxErrors = 0;
  // Record errors logged at error level in the current item (at most 5).
  int LoggedErrors = 0;
  // Records stepped through in the current item.
  int RecordCount = 0;
  // The loop step under way: "HasNext", "ConvertOneRecord",
  // "DoAfterConvertOneRecord" or "Next"; empty outside the loop.
  std::string Step() const { return step_ ? step_ : ""; }

 protected:
  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void Finish() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  // A negative total is an unknown one: the loop then ends on HasNext only.
  virtual bool TotalRowsUnknown() { return status_.TotalRows < 0; }
  virtual void CalcTotalRows() = 0;
  // The current 1-based record number.
  virtual int RecordIndex() = 0;

  void ClearStopped() { stopped_.store(false, std::memory_order_relaxed); }
  // Whether the item under way ended in an error (Finish runs either way).
  bool ItemFailed() const { return itemFailed_; }

 private:
  void RecordLoop();
  bool ShouldStop();

  std::atomic<bool> stopped_{false};
  bool itemFailed_ = false;
  TConvertStatus status_;
  TIdleCallback idle_;
  const char* step_ = nullptr;
  // TotalRowsUnknown of the current item, fixed when it starts.
  bool totalUnknown_ = false;
};

}  // namespace rowspill
