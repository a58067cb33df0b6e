// The rows of a live result read ahead by a thread of its own: that thread
// fetches (the driver's work: the network, decoding, character conversion)
// and copies each value as the driver left it, while the caller's thread
// makes the text of the values (TOdbcQuery::FormatRaw), converts and writes
// the rows before them. The driver's half is the larger one, so the text is
// made on the caller's side.
//
// Rows travel in a few blocks of raw values that go round between the two
// threads; memory stays bounded by the blocks (a row larger than a block
// gets a block of its own). An error of the result is raised on the
// caller's thread where the next row would have come, as reading directly
// would raise it.
//
// The query is the reading thread's alone from construction until Stop()
// or the end of the result: the caller touches it again only after that.
// The query must be set to DeferResultEnd, so the statements after the
// result and their callbacks run on the caller's thread afterwards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rowspill {

namespace odbc {
class TOdbcQuery;
}

class TRowPipe {
 public:
  // Starts reading from the row `query` stands on.
  explicit TRowPipe(odbc::TOdbcQuery& query);
  // Stop(false).
  ~TRowPipe();
  TRowPipe(const TRowPipe&) = delete;
  TRowPipe& operator=(const TRowPipe&) = delete;

  // Whether the caller stands on a row (false past the last one).
  bool HasRow();
  // Moves to the next row; raises the result's error where it came.
  void Next();
  // The current row's value as text; valid until Next().
  std::string_view Value(size_t column);

  // Ends the reading thread and waits for it. `interrupt`: cancel the
  // statement under way instead of letting the current fetch finish.
  void Stop(bool interrupt);

 private:
  struct TBlock {
    std::string Data;
    std::vector<size_t> Ends;  // end of each value in Data, row after row
    std::vector<uint8_t> Nulls;  // each value, row after row (1: NULL); bytes, not
                                 // bits: the reading loop stores one per value
    size_t Rows = 0;
    bool Last = false;          // no rows after this block
    std::exception_ptr Error;  // raised after this block's rows
    void Clear() {
      Data.clear();
      Ends.clear();
      Nulls.clear();
      Rows = 0;
      Last = false;
      Error = nullptr;
    }
  };

  void Run();
  // The caller's next block; waits for the reading thread.
  void TakeBlock();

  odbc::TOdbcQuery& query_;
  const size_t columns_;
  std::vector<std::unique_ptr<TBlock>> blocks_;
  // Between the threads, under lock_: full blocks in order, free blocks.
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<TBlock*> full_;
  size_t fullHead_ = 0;
  std::vector<TBlock*> free_;
  // Set under lock_ (so no wait misses it), read by the reading loop
  // without it.
  std::atomic<bool> stop_{false};
  // The caller's side.
  std::vector<std::vector<char>> scratch_;  // one per column, for FormatRaw
  TBlock* current_ = nullptr;
  size_t row_ = 0;
  bool atEnd_ = false;
  std::thread reader_;
};

}  // namespace rowspill
