// Rows of later items read ahead while the current item is written.
//
// A run of similar tables into one file writes its items one after another
// through one writer, but their rows can be read sooner: helpers on their
// own connections run the export statement of a coming item and keep its
// rows in a temporary file (a spool). When the item's turn comes, its
// database reader finds the spool on the board of the thread that runs the
// items and hands out the kept rows instead of running the statement again.
// A spool is used only for the very statement the reader was going to run;
// anything else (the helper failed, the statement differs, no helper got
// to the item) leaves the reader to run its statement as always.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/FieldType.h"

namespace rowspill {

// The rows of one result in a temporary file, written once, then read once
// from the start. Values are kept as the reader's text.
class TRowSpool {
 public:
  // Makes the file in the system's temporary folder (deleted at once, so
  // nothing is left behind whatever happens).
  TRowSpool();
  ~TRowSpool();
  TRowSpool(const TRowSpool&) = delete;
  TRowSpool& operator=(const TRowSpool&) = delete;

  std::string Sql;
  std::vector<std::pair<std::string, TFieldType>> Columns;
  int TotalRows = 0;

  // Writing.
  void AddRow(const std::vector<std::string_view>& values);
  // The result failed after the rows added so far: the reader raises
  // `message` where the next row would have come.
  void AddError(const std::string& message);
  // Flushes; the spool can be read from then on.
  void Finish();

  // Reading: true with the next row's values; false at the end. Raises
  // EDatabaseError with the kept message where the result failed.
  bool ReadRow();
  std::string_view Value(size_t column) const;

 private:
  void Write(const void* data, size_t size);
  void Read(void* data, size_t size);

  std::FILE* file_ = nullptr;
  std::string row_;                  // the current row's bytes
  std::vector<std::pair<size_t, size_t>> cells_;  // offset and length in row_
};

// The items of one run and their spools. The thread that runs the items
// installs it (ForThisThread) for the length of the run; helper threads put
// spools on it.
class TPrefetchBoard {
 public:
  // `helpers`: the threads that read ahead.
  explicit TPrefetchBoard(int helpers) : stride_(helpers + 1) {}

  static void SetForThisThread(TPrefetchBoard* board);
  static TPrefetchBoard* ForThisThread();

  // The running thread: item `index` starts; later items may now be read
  // ahead, and this one is no longer for a helper to start.
  void Enter(int index);
  // Its spool (when its reader did not take it) goes.
  void Leave(int index);
  // The running thread's reader: the spool of the current item, made for
  // `sql`, waiting for a helper that is still reading it; null when there
  // is none.
  std::unique_ptr<TRowSpool> Take(const std::string& sql);

  // Helpers: the next item to read ahead (one of the `helpers` items after
  // the current one, leaving every (helpers + 1)-th item to the running
  // thread; waiting until one may be read), or -1 when the run has ended
  // or `count` items are handed out.
  int NextItem(int count);
  // The helper's result for `index`: a spool, or null when it could not
  // read the item.
  void Done(int index, std::unique_ptr<TRowSpool> spool);
  // No more items will be asked for: helpers waiting give up.
  void End();

 private:
  struct TEntry {
    bool Reading = true;
    std::unique_ptr<TRowSpool> Spool;
  };

  std::mutex lock_;
  std::condition_variable changed_;
  std::map<int, TEntry> entries_;
  int stride_;
  int current_ = -1;
  int next_ = 0;
  bool ended_ = false;
};

}  // namespace rowspill
