// The parallel runs: a one-file-per-table session runs several items at
// once; a session of similar tables into one file writes its items in order
// through its one writer while helpers read the coming items' rows ahead.
//
// Each worker has its own connection, its own copy of the session (made
// from the session's saved models, with the item list of the session being
// run) and its own converter, reader and writer. Items are handed out in
// order and configured one at a time, so every item gets the output name a
// run on one thread would give it. Everything a worker logs or reports for
// an item is kept with the item; this thread writes the items' lines in
// item order as soon as every earlier item is done, so the log and the
// summary read as those of a run on one thread.
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <thread>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "engine/SessionExecutor.h"
#include "model/ConvertSession.h"
#include "model/ItemSets.h"
#include "services/Log.h"
#include "services/RunMode.h"
#include "source/DBConnection.h"
#include "source/DBObjectFactory.h"
#include "source/DBReader.h"
#include "source/Prefetch.h"
#include "source/TableSourceOptions.h"

namespace rowspill {

namespace {

// A logged line or an outputer line (no logger) of one item.
struct TKeptLine {
  TLogger* Logger;
  TLogLevel Level;
  std::string Text;
};

using TKeptLines = std::vector<TKeptLine>;

// The session's models in a private temporary folder, removed again when
// the workers have loaded them.
class TSessionCopyFile {
 public:
  explicit TSessionCopyFile(TConvertSession& session) {
    std::string folder = (std::filesystem::temp_directory_path() / "rowspill-parallel-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw EInOutError("Cannot make a temporary folder for the parallel run");
    folder_ = folder;
    path_ = folder + "/session." + (session.DefaultExt.empty() ? std::string("ula") : session.DefaultExt);
    session.SaveModels(path_);
  }
  ~TSessionCopyFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// What a helper that reads ahead logs is the item's own business when its
// turn comes; the helper's copy of it is dropped.
class TDropLines : public TLogCapture {
 public:
  void Captured(TLogger&, TLogLevel, const std::string&) override {}
};

// The rows item `index` of `session` exports, read through the helper's
// own connection; null when the item is not a table.
std::unique_ptr<TRowSpool> ReadAhead(TConvertSession& session, int index) {
  session.ConfigOne(index);
  auto* table = dynamic_cast<TTableSourceOptions*>(session.SourceSet().SourceOptions());
  if (!table) return nullptr;
  table->PrepareConvert();
  TUniDBReader& reader = table->DBReader();
  auto spool = std::make_unique<TRowSpool>();
  spool->Sql = reader.SQL;
  reader.Open();
  spool->Columns = reader.ResultColumns();
  spool->TotalRows = reader.TotalRows();
  std::vector<std::string_view> values(spool->Columns.size());
  try {
    while (reader.HasNext()) {
      for (size_t i = 0; i < values.size(); ++i) values[i] = reader.Value(static_cast<int>(i));
      spool->AddRow(values);
      reader.Next();
    }
  } catch (const EDatabaseError& e) {
    spool->AddError(e.what());
  }
  reader.Close();
  spool->Finish();
  return spool;
}

}  // namespace

// One worker: a thread with its session, converter and kept lines.
class TConvertSessionExecutor::TWorker : public TLogCapture {
 public:
  // The worker that runs on the session itself, through its connection.
  explicit TWorker(TConvertSession& session) : session_(&session), outputer_(*this) {
    converter_.Item = &session.Item();
  }

  // A worker with its own connection, made like `factory`'s, and its own
  // copy of `main` loaded from `sessionFile`.
  TWorker(TDBObjectFactory& factory, TConvertSession& main, const std::string& sessionFile)
      : ownedFactory_(std::make_unique<TDBObjectFactory>(factory.GetDBType())), outputer_(*this) {
    const TDBConnection& from = factory.GetConnection();
    TDBConnection& to = ownedFactory_->GetConnection();
    to.ProviderName = from.ProviderName;
    to.Server = from.Server;
    to.Port = from.Port;
    to.Database = from.Database;
    to.Username = from.Username;
    to.Password = from.Password;
    to.Authentication = from.Authentication;
    to.Connect();
    convertFactory_.SetConnection(&to);

    TSourceFactoryScope scope(ownedFactory_.get(), &convertFactory_);
    std::unique_ptr<TTaskSession> empty = main.NewEmpty();
    ownedSession_.reset(dynamic_cast<TConvertSession*>(empty.get()));
    if (!ownedSession_) throw EInvalidCast();
    empty.release();
    ownedSession_->LoadFromFile(sessionFile);
    // The very items of the session being run, whatever the database lists
    // now.
    if (auto* items = dynamic_cast<TNToNItemMapOptions*>(&ownedSession_->ItemMap()))
      items->Items() = dynamic_cast<TNToNItemMapOptions&>(main.ItemMap()).Items();
    ownedSession_->BeginRun();
    ownedSession_->DestSet().ShareRunNamesWith(main.DestSet());
    session_ = ownedSession_.get();
    converter_.Item = &session_->Item();
  }

  // Adds workers with connections of their own to `workers` until it holds
  // `count`; when a connection cannot be opened, the run goes on with those
  // it has and the log says so (`what` names the connections).
  static void Open(std::vector<std::unique_ptr<TWorker>>& workers, size_t count, TDBObjectFactory& factory,
                   TConvertSession& main, const std::string& what) {
    if (workers.size() >= count) return;
    try {
      TSessionCopyFile copy(main);
      while (workers.size() < count) workers.push_back(std::make_unique<TWorker>(factory, main, copy.Path()));
    } catch (const std::exception& e) {
      LogRunWarning("Only " + IntToStr(static_cast<int>(workers.size())) + " of " + IntToStr(static_cast<int>(count)) +
                    " " + what + " could be opened (" + e.what() + "); the run goes on with those.");
    }
  }

  void Captured(TLogger& logger, TLogLevel level, const std::string& text) override {
    current_->push_back(TKeptLine{&logger, level, text});
  }

  TConvertSession& Session() { return *session_; }
  TGridDataConverter& Converter() { return converter_; }
  TConvertOutputer& Outputer() { return outputer_; }
  TDBObjectFactory* Factory() { return ownedFactory_.get(); }
  TDBConvertObjectFactory* ConvertFactory() { return ownedFactory_ ? &convertFactory_ : nullptr; }
  // Where the worker's lines go: the item under way's list, or `Spare`.
  void KeepLinesIn(TKeptLines* lines) { current_ = lines ? lines : &Spare; }

  // Lines logged outside any item (there should be none).
  TKeptLines Spare;

 private:
  // The converter's events and the executor's lines of an item, kept.
  class TKeepingOutputer : public TLogConvertOutputer {
   public:
    explicit TKeepingOutputer(TWorker& worker) : worker_(worker) {}
    void Output(const std::string& text) override {
      worker_.current_->push_back(TKeptLine{nullptr, TLogLevel::Info, text});
    }

   private:
    TWorker& worker_;
  };

  std::unique_ptr<TDBObjectFactory> ownedFactory_;
  TDBConvertObjectFactory convertFactory_;
  std::unique_ptr<TConvertSession> ownedSession_;
  TConvertSession* session_ = nullptr;
  TGridDataConverter converter_;
  TKeepingOutputer outputer_;
  TKeptLines* current_ = &Spare;
};

bool TConvertSessionExecutor::ConvertAllParallel(const std::function<void(const TItemOutcome&)>& account) {
  TConvertSession& main = *ConvertSession;
  // Interactive runs show one item's progress at a time; a shared output
  // takes its items in order.
  if (Parallel <= 1 || ItemCount <= 1 || IsGUIMode() || BatchOutputer) return false;
  if (!dynamic_cast<TNToNItemMapOptions*>(&main.ItemMap())) return false;
  TDBObjectFactory* factory = CurrentSourceDBObjectFactory();
  if (!factory || !factory->GetConnection().Connected()) return false;

  std::vector<std::unique_ptr<TWorker>> workers;
  workers.push_back(std::make_unique<TWorker>(main));
  TWorker::Open(workers, static_cast<size_t>(std::min(Parallel, ItemCount)), *factory, main, "parallel connections");

  struct TSlot {
    TKeptLines Lines;
    TItemOutcome Outcome;
    bool Done = false;
  };
  std::vector<TSlot> slots(static_cast<size_t>(ItemCount));
  std::mutex configLock;  // hands out items and configures them in order
  int next = 0;
  std::mutex doneLock;
  std::condition_variable doneChanged;
  size_t workersEnded = 0;

  {
    std::lock_guard<std::mutex> lock(workersLock_);
    for (auto& worker : workers) workerConverters_.push_back(&worker->Converter());
    // A stop that came before the list was filled reaches the workers too.
    if (Stopped())
      for (auto& worker : workers) worker->Converter().Stop();
  }
  TConvertOutputer& mainOutputer = *ConvertOutputer;
  mainOutputer.Detach();

  const auto work = [&](TWorker& worker) {
    TLog::SetThreadCapture(&worker);
    TSourceFactoryScope scope(worker.Factory(), worker.ConvertFactory());
    worker.Outputer().SetStatus(&worker.Converter().Status());
    worker.Outputer().Attach();
    for (;;) {
      std::unique_lock<std::mutex> configuring(configLock);
      if (Stopped() || next >= ItemCount) break;
      const int index = next++;
      TSlot& slot = slots[static_cast<size_t>(index)];
      worker.KeepLinesIn(&slot.Lines);
      try {
        slot.Outcome = ConvertOne(worker.Session(), worker.Converter(), &worker.Outputer(), index, &configuring);
      } catch (const std::exception& e) {
        // Only running out of memory for the kept lines gets here.
        if (configuring.owns_lock()) configuring.unlock();
        slot.Outcome = TItemOutcome{"Item on index: " + IntToStr(index), TItemOutcome::TResult::Failed, 0};
        slot.Lines.push_back(TKeptLine{nullptr, TLogLevel::Error, e.what()});
      }
      worker.KeepLinesIn(nullptr);
      {
        std::lock_guard<std::mutex> lock(doneLock);
        slot.Done = true;
      }
      doneChanged.notify_all();
    }
    worker.Outputer().Detach();
    TLog::SetThreadCapture(nullptr);
    {
      std::lock_guard<std::mutex> lock(doneLock);
      ++workersEnded;
    }
    doneChanged.notify_all();
  };

  std::vector<std::thread> threads;
  for (auto& worker : workers) threads.emplace_back(work, std::ref(*worker));

  const auto replay = [&](TKeptLines& lines) {
    for (TKeptLine& line : lines) {
      if (line.Logger)
        line.Logger->Log(line.Level, line.Text);
      else if (Outputer)
        Outputer->Output(line.Text);
    }
    lines.clear();
  };
  const auto finish = [&] {
    for (std::thread& t : threads) t.join();
    std::lock_guard<std::mutex> lock(workersLock_);
    workerConverters_.clear();
  };

  try {
    for (size_t i = 0; i < slots.size(); ++i) {
      std::unique_lock<std::mutex> lock(doneLock);
      doneChanged.wait(lock, [&] { return slots[i].Done || workersEnded == workers.size(); });
      // Items never started: the run was stopped.
      if (!slots[i].Done) break;
      lock.unlock();
      replay(slots[i].Lines);
      account(slots[i].Outcome);
    }
  } catch (...) {
    // The log cannot be written: no item may go on without it.
    stopped_.store(true, std::memory_order_relaxed);
    for (auto& worker : workers) worker->Converter().Stop();
    finish();
    mainOutputer.Attach();
    throw;
  }
  finish();
  for (auto& worker : workers) replay(worker->Spare);
  mainOutputer.Attach();
  return true;
}

bool TConvertSessionExecutor::ConvertAllReadingAhead(const std::function<void(const TItemOutcome&)>& account) {
  TConvertSession& main = *ConvertSession;
  if (Parallel <= 1 || ItemCount <= 1 || IsGUIMode() || BatchOutputer) return false;
  if (!dynamic_cast<TNTo1ItemMapOptions*>(&main.ItemMap())) return false;
  TDBObjectFactory* factory = CurrentSourceDBObjectFactory();
  if (!factory || !factory->GetConnection().Connected()) return false;

  std::vector<std::unique_ptr<TWorker>> helpers;
  TWorker::Open(helpers, static_cast<size_t>(std::min(Parallel, ItemCount) - 1), *factory, main,
                "connections for reading ahead");
  if (helpers.empty()) return false;

  TPrefetchBoard board(static_cast<int>(helpers.size()));
  const auto readAhead = [&](TWorker& helper) {
    TDropLines drop;
    TLog::SetThreadCapture(&drop);
    TSourceFactoryScope scope(helper.Factory(), helper.ConvertFactory());
    for (int index; (index = board.NextItem(ItemCount)) >= 0;) {
      std::unique_ptr<TRowSpool> spool;
      try {
        spool = ReadAhead(helper.Session(), index);
      } catch (const std::exception&) {
        // The item's own turn runs its statement and reports what fails.
        spool.reset();
      }
      board.Done(index, std::move(spool));
    }
    TLog::SetThreadCapture(nullptr);
  };
  std::vector<std::thread> threads;
  for (auto& helper : helpers) threads.emplace_back(readAhead, std::ref(*helper));
  const auto finish = [&] {
    board.End();
    TPrefetchBoard::SetForThisThread(nullptr);
    for (std::thread& t : threads) t.join();
  };

  TPrefetchBoard::SetForThisThread(&board);
  try {
    for (int i = 0; i < ItemCount && !Stopped(); ++i) {
      board.Enter(i);
      account(ConvertOne(main, converter_, Outputer, i));
      board.Leave(i);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

}  // namespace rowspill
