// Execute controllers: run the session with a progress display. The
// executor runs on a worker thread of its own; the outputers write into
// controls that post every change to the window's thread, so the window
// stays responsive and "Stop" reaches the executor at its next record.
//
// Ownership: owns its outputers, executor, display adapters and the worker
// thread. The session is not owned. Destroying the controller waits for a
// run under way to return (after asking it to stop), so the session and
// the controls are never released under a running export.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "engine/BatchOutputer.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/QtDisplayControls.h"

class QObject;

namespace rowspill {

class TConvertSession;

class TConvertSessionExecuteController : public TDataConvertController {
 public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;
  std::string ClassName() const override { return "TConvertSessionExecuteController"; }

  void CreateView() override;
  void SetSession(TConvertSession& session);

  // Confirms the source connection (its own message when that fails), then
  // starts the run on the worker thread: the log file, "Converting...",
  // the executor. `done` runs on the main thread when the run has
  // returned, and at once when nothing was started. False when nothing was
  // started.
  bool ExecuteSession(std::function<void()> done);
  void Stop();
  bool Running() const { return running_; }
  // Waits until a run under way has returned (the worker joined).
  void WaitForRun();

  TConvertSessionExecutor& Executor() { return executor_; }
  TProgressConvertOutputer& Outputer() { return outputer_; }

 protected:
  virtual void BindBatch() {}

  TConvertSessionExecutor executor_;
  TProgressConvertOutputer outputer_;
  std::vector<std::unique_ptr<TProgressBarControl>> bars_;
  std::vector<std::unique_ptr<TTextControl>> texts_;
  std::unique_ptr<TLinesControl> lines_;
  TConvertSession* session_ = nullptr;

 private:
  std::thread worker_;
  bool running_ = false;
  std::unique_ptr<QObject> receiver_;
};

// The sets: a batch outputer shows the item progress on the second bar.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
 public:
  explicit TNItemConvertSessionExecuteController(std::string itemsNoun);
  std::string ClassName() const override { return "TNItemConvertSessionExecuteController"; }

 protected:
  void BindBatch() override;

 private:
  std::string itemsNoun_;
  TProgressBatchOutputer batch_;
};

}  // namespace rowspill
