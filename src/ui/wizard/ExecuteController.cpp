/*
 * Runs a convert session's executor on a worker thread and routes its progress into Qt display
 * adapters. CreateView wraps the package's bar, labels and memo in adapters the controller owns
 * and binds them to the outputer, then lets BindBatch add a second bar for item progress.
 * ExecuteSession checks the source connection, resets the outputer and starts the worker. The
 * worker posts its end back through receiver_, and there the thread is joined, running_ cleared
 * and the caller's callback run.
 */
#include "ui/wizard/ExecuteController.h"

#include <QObject>

#include "model/ConvertMiscOptions.h"
#include "model/ConvertSession.h"
#include "services/Log.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"

namespace rowspill {

// receiver_ belongs to the constructing thread, so the queued completion in ExecuteSession runs on
// that thread's event loop.
TConvertSessionExecuteController::TConvertSessionExecuteController() : receiver_(std::make_unique<QObject>()) {
  executor_.SetOutputer(&outputer_);
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() {
  if (worker_.joinable()) {
    // Stop comes before join, so the destructor waits only until the executor notices the request,
    // not for a full run.
    executor_.Stop();
    worker_.join();
  }
}

void TConvertSessionExecuteController::SetSession(TConvertSession& session) {
  session_ = &session;
  executor_.SetSession(session);
}

void TConvertSessionExecuteController::CreateView() {
  auto& p = CastPart<TConvertExecuteUIPackage>(Package, "TUIPackage", "TConvertExecuteUIPackage");
  bars_.push_back(std::make_unique<TQtProgressBar>(p.Output.pbConvert));
  // Each adapter is owned by texts_ and its raw pointer is returned; growing the vector moves the
  // unique_ptrs, not the adapters, so the pointers stay valid.
  auto text = [this](QLabel* l) {
    texts_.push_back(std::make_unique<TQtTextControl>(l));
    return texts_.back().get();
  };
  lines_ = std::make_unique<TQtLinesControl>(p.Output.memOutput);
  TTextControl* message = text(p.Output.lblMessage);
  TTextControl* percent = text(p.Output.lblPercent);
  TTextControl* notify = text(p.Output.lblNotify);
  outputer_.Bind(bars_.back().get(), message, lines_.get(), percent, notify);
  // Runs after the main outputer is bound; the base version adds nothing.
  BindBatch();
}

bool TConvertSessionExecuteController::ExecuteSession(std::function<void()> done) {
  // A call during a run returns false without invoking done.
  if (running_) return false;
  TDBObjectFactory* factory = UDBGlobalStore::SourceDBObjectFactory;
  // With no factory set, the connection check is skipped and the run starts.
  if (factory && !factory->GetLogon().EnsureConnected()) {
    if (done) done();
    return false;
  }
  outputer_.SetLogFile(session_ ? session_->Misc().LogFile : std::string());
  outputer_.Clear();
  outputer_.Output("Converting...");
  running_ = true;
  // Assigning to a joinable std::thread calls std::terminate, so any earlier thread object is
  // joined first.
  if (worker_.joinable()) worker_.join();
  QObject* receiver = receiver_.get();
  worker_ = std::thread([this, receiver, done] {
    try {
      executor_.Execute();
    } catch (const std::exception& e) {
      GlobalLog().Error(std::string("Convert error: ") + e.what());
      // A throw escaping the thread function would terminate the program, so a failing Output is
      // swallowed.
      try {
        outputer_.Output(e.what());
      } catch (...) {
      }
    }
    // Queued on receiver's thread so running_ and done are only touched there; the join inside
    // waits at most for this lambda to return.
    QMetaObject::invokeMethod(
        receiver,
        [this, done] {
          if (worker_.joinable()) worker_.join();
          running_ = false;
          if (done) done();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void TConvertSessionExecuteController::Stop() { executor_.Stop(); }

// Blocks the caller; running_ stays true until the queued completion runs on the event loop.
void TConvertSessionExecuteController::WaitForRun() {
  if (worker_.joinable()) worker_.join();
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController(std::string itemsNoun)
    : itemsNoun_(std::move(itemsNoun)) {
  // Only the pointer is set here; the batch controls are bound later in BindBatch.
  executor_.SetBatchOutputer(&batch_);
}

void TNItemConvertSessionExecuteController::BindBatch() {
  auto& p = CastPart<TNItemConvertExecuteUIPackage>(Package, "TConvertExecuteUIPackage",
                                                    "TNItemConvertExecuteUIPackage");
  // Appended to the same vectors as the main controls, so bars_.back() here is the batch bar and
  // the main bar stays at index 0.
  bars_.push_back(std::make_unique<TQtProgressBar>(p.Batch.pbBatch));
  texts_.push_back(std::make_unique<TQtTextControl>(p.Batch.lblBatchMessage));
  TTextControl* message = texts_.back().get();
  texts_.push_back(std::make_unique<TQtTextControl>(p.Batch.lblBatchPercent));
  TTextControl* percent = texts_.back().get();
  texts_.push_back(std::make_unique<TQtTextControl>(p.Batch.lblBatchNotify));
  TTextControl* notify = texts_.back().get();
  batch_.Bind(bars_.back().get(), message, itemsNoun_, percent, notify);
}

}  // namespace rowspill
