/*
 * Keeps the rows of one result in an unnamed temporary file and returns them by index through a
 * small cache of decoded 64-row blocks. Append encodes rows into a buffer and notes where each
 * block starts in the file. Flush writes the buffer, and Publish flushes and makes the appended
 * rows readable. Reads decode a block with pread, lay SetValue edits over it and keep it in a
 * most-recently-used list. One mutex guards all state; Flush and BlockOf expect the caller to hold
 * it.
 */
#include "ui/query/ResultStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Errors.h"

namespace rowspill {

namespace {

// Row encoding: per value a 4-byte length (0xFFFFFFFF for NULL), then the bytes.
constexpr uint32_t kNullLength = 0xFFFFFFFFu;

void PutLength(std::string& out, uint32_t n) {
  char b[4];
  std::memcpy(b, &n, 4);
  out.append(b, 4);
}

// Returns a read-write file with no name on disk, or -1. O_TMPFILE makes one directly; otherwise a
// mkstemp file is unlinked at once. /tmp stands in when no temp directory is found.
int OpenAnonymousFile() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = (dir / "rowspill-result-XXXXXX").string();
  fd = ::mkstemp(name.data());
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

TResultStore::TResultStore(size_t columns) : columns_(columns) {
  fd_ = OpenAnonymousFile();
  if (fd_ < 0) throw EInOutError(std::string("Cannot create a temporary file for the result: ") + std::strerror(errno));
}

TResultStore::~TResultStore() {
  if (fd_ >= 0) ::close(fd_);
}

void TResultStore::Append(const odbc::TResultRow& row) {
  std::lock_guard<std::mutex> guard(lock_);
  // A block's offset is where its first row will land: bytes written plus bytes still buffered.
  // Example: with 1000 bytes written and 200 pending, row 64 (block 1's first row) gets offset
  // 1200.
  if (appended_ % kBlockRows == 0) blockOffsets_.push_back(written_ + static_cast<int64_t>(pending_.size()));
  for (size_t c = 0; c < columns_; ++c) {
    if (row.Nulls[c]) {
      PutLength(pending_, kNullLength);
      continue;
    }
    PutLength(pending_, static_cast<uint32_t>(row.Values[c].size()));
    pending_ += row.Values[c];
  }
  ++appended_;
  // Flushing here does not make rows readable; only Publish moves published_.
  if (pending_.size() >= (256u << 10)) Flush();
}

// Loops over partial writes and retries on EINTR. written_ grows by each chunk, so it stays the
// file's end for the next write.
void TResultStore::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(written_));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(std::string("Cannot write the result's temporary file: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
    written_ += n;
  }
  pending_.clear();
}

void TResultStore::Publish() {
  std::lock_guard<std::mutex> guard(lock_);
  Flush();
  published_ = appended_;
}

int64_t TResultStore::RowCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return published_;
}

int64_t TResultStore::SpillBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return written_;
}

// The returned reference points into cache_ and holds only until the cache changes, so Row and
// Value copy from it under the lock.
const TResultStore::TBlock& TResultStore::BlockOf(int64_t index) const {
  const int64_t block = index / kBlockRows;
  const int64_t first = block * kBlockRows;
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    // A cached block read while it was still growing may lack newer rows.
    if (it->First == first && index - first < static_cast<int64_t>(it->Rows.size())) {
      // Moving a hit to the front keeps recent-use order, so pop_back evicts the least recently
      // used block.
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front();
    }
  }
  const int64_t begin = blockOffsets_[static_cast<size_t>(block)];
  // Rows of the block that are not published yet may still be unwritten.
  const int64_t end = std::min(
      written_,
      static_cast<size_t>(block + 1) < blockOffsets_.size() ? blockOffsets_[static_cast<size_t>(block + 1)] : written_);
  std::string bytes(static_cast<size_t>(end - begin), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(begin) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError(std::string("Cannot read the result's temporary file: ") + std::strerror(errno));
    got += static_cast<size_t>(n);
  }
  TBlock b;
  b.First = first;
  // Only published rows are decoded. Example: index 130 is in block 2 (first row 128); with
  // published_ at 150 the block gets 22 rows. After a later Publish, a read of row 160 misses the
  // cache and rereads the block.
  const int64_t rows = std::min<int64_t>(kBlockRows, published_ - first);
  size_t at = 0;
  for (int64_t r = 0; r < rows; ++r) {
    odbc::TResultRow row;
    row.Values.resize(columns_);
    row.Nulls.assign(columns_, 0);
    for (size_t c = 0; c < columns_; ++c) {
      uint32_t n = 0;
      std::memcpy(&n, bytes.data() + at, 4);
      at += 4;
      if (n == kNullLength) {
        row.Nulls[c] = 1;
        continue;
      }
      row.Values[c].assign(bytes.data() + at, n);
      at += n;
    }
    b.Rows.push_back(std::move(row));
  }
  // edits_ is sorted by (row, column), so this visits just the decoded rows' edits and lays them
  // over the file values.
  for (auto it = edits_.lower_bound({first, 0}); it != edits_.end() && it->first.first < first + rows; ++it) {
    odbc::TResultRow& row = b.Rows[static_cast<size_t>(it->first.first - first)];
    row.Values[it->first.second] = it->second.Value;
    row.Nulls[it->first.second] = it->second.Null ? 1 : 0;
  }
  // A shorter copy of this block is dropped so each block is cached once.
  for (auto it = cache_.begin(); it != cache_.end(); ++it)
    if (it->First == first) {
      cache_.erase(it);
      break;
    }
  cache_.push_front(std::move(b));
  if (cache_.size() > kCachedBlocks) cache_.pop_back();
  return cache_.front();
}

odbc::TResultRow TResultStore::Row(int64_t index) const {
  std::lock_guard<std::mutex> guard(lock_);
  const TBlock& b = BlockOf(index);
  return b.Rows[static_cast<size_t>(index - b.First)];
}

void TResultStore::SetValue(int64_t index, size_t column, const std::string& value, bool isNull) {
  std::lock_guard<std::mutex> guard(lock_);
  // The edit is kept whether or not a cached block holds the row, so a block decoded later still
  // shows it; a NULL is stored with an empty value.
  edits_[{index, column}] = TEdited{isNull ? std::string() : value, isNull};
  const int64_t first = index / kBlockRows * kBlockRows;
  // A cached copy of the row is patched as well, or it would hide the edit until evicted.
  for (TBlock& b : cache_)
    if (b.First == first && index - first < static_cast<int64_t>(b.Rows.size())) {
      b.Rows[static_cast<size_t>(index - first)].Values[column] = isNull ? std::string() : value;
      b.Rows[static_cast<size_t>(index - first)].Nulls[column] = isNull ? 1 : 0;
    }
}

std::string TResultStore::Value(int64_t index, size_t column, bool* isNull) const {
  std::lock_guard<std::mutex> guard(lock_);
  const TBlock& b = BlockOf(index);
  const odbc::TResultRow& row = b.Rows[static_cast<size_t>(index - b.First)];
  if (isNull) *isNull = row.Nulls[column] != 0;
  return row.Values[column];
}

}  // namespace rowspill
