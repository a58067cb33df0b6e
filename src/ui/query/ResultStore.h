// TResultStore: the rows of one result of the query window, spilled to an
// anonymous temporary file as they arrive, so a result of any length costs
// the same memory: an offset per block of rows and a few decoded blocks.
// The file goes away with the store (it has no name on disk).
//
// Thread-safety: one thread appends (the query worker) while another reads
// (the grid); every method may be called from either. Rows become readable
// when Publish() has been called after them.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "odbc/OdbcBatch.h"

namespace rowspill {

class TResultStore {
 public:
  // Raises EInOutError when no temporary file can be made.
  explicit TResultStore(size_t columns);
  ~TResultStore();
  TResultStore(const TResultStore&) = delete;
  TResultStore& operator=(const TResultStore&) = delete;

  size_t ColumnCount() const { return columns_; }
  // Adds a row. REQUIRES: row has ColumnCount() values.
  void Append(const odbc::TResultRow& row);
  // Writes what was appended and makes it readable. Raises EInOutError
  // when the disk is full.
  void Publish();
  int64_t RowCount() const;

  // The row at index (0-based). REQUIRES: index < RowCount().
  odbc::TResultRow Row(int64_t index) const;
  // One value; faster than Row() for a grid cell.
  std::string Value(int64_t index, size_t column, bool* isNull = nullptr) const;

  // Replaces one value of a readable row (an edit that reached the table);
  // the spilled row stays as read, the new value is kept beside it.
  void SetValue(int64_t index, size_t column, const std::string& value, bool isNull);

  // Bytes written to the spill file so far.
  int64_t SpillBytes() const;

 private:
  static constexpr int64_t kBlockRows = 64;
  static constexpr size_t kCachedBlocks = 16;
  struct TBlock {
    int64_t First = 0;
    std::vector<odbc::TResultRow> Rows;
  };
  const TBlock& BlockOf(int64_t index) const;
  void Flush();

  size_t columns_;
  int fd_ = -1;
  mutable std::mutex lock_;
  std::vector<int64_t> blockOffsets_;  // file offset of every kBlockRows-th row
  int64_t written_ = 0;                // bytes in the file
  int64_t appended_ = 0;               // rows appended
  int64_t published_ = 0;              // rows readable
  std::string pending_;                // encoded rows not yet written
  mutable std::list<TBlock> cache_;    // most recently used first
  struct TEdited {
    std::string Value;
    bool Null = false;
  };
  std::map<std::pair<int64_t, size_t>, TEdited> edits_;  // (row, column) -> value
};

}  // namespace rowspill
