/*
 * Lets helper threads read the rows of upcoming items ahead into temporary files, while the
 * running thread works through the items in order. A TRowSpool holds one result as a stream of
 * tagged records. AddRow and AddError write it, Finish seals it, and ReadRow and Value read it
 * back. TPrefetchBoard coordinates the threads under one mutex and condition variable. The running
 * thread marks its item with Enter, helpers claim items with NextItem and hand in spools with
 * Done, and the running thread collects a matching spool with Take and drops the entry with Leave.
 * End stops the helpers, and each thread finds its board through a thread-local pointer.
 */
#include "source/Prefetch.h"

#include <cerrno>
#include <cstring>

#include "base/Errors.h"

namespace rowspill {

namespace {

constexpr char kRow = 'R';
constexpr char kError = 'E';
constexpr char kEnd = 'Z';

// One pointer per thread, null until SetForThisThread sets it.
thread_local TPrefetchBoard* threadBoard = nullptr;

}  // namespace

// ---- TRowSpool ----

TRowSpool::TRowSpool() {
  file_ = std::tmpfile();
  // std::tmpfile's file is removed when it is closed.
  if (!file_) throw EInOutError(std::string("Cannot make a temporary file for rows read ahead: ") + std::strerror(errno));
  // Rows go out in large writes; a row is read back in a few small reads.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

TRowSpool::~TRowSpool() {
  if (file_) std::fclose(file_);
}

void TRowSpool::Write(const void* data, size_t size) {
  // The unlocked stdio calls skip stream locking, so a spool must be used by one thread at a time.
  if (size > 0 && ::fwrite_unlocked(data, 1, size, file_) != size)
    throw EInOutError(std::string("Cannot write rows read ahead: ") + std::strerror(errno));
}

void TRowSpool::Read(void* data, size_t size) {
  if (size > 0 && ::fread_unlocked(data, 1, size, file_) != size)
    throw EInOutError("The rows read ahead cannot be read back");
}

void TRowSpool::AddRow(const std::vector<std::string_view>& values) {
  Write(&kRow, 1);
  for (std::string_view v : values) {
    // Layout: 'R' then, for each value, a 32-bit length in host byte order followed by the bytes.
    // No column count is stored, so ReadRow must read with the same Columns count.
    const uint32_t n = static_cast<uint32_t>(v.size());
    Write(&n, sizeof n);
    Write(v.data(), v.size());
  }
}

void TRowSpool::AddError(const std::string& message) {
  Write(&kError, 1);
  const uint32_t n = static_cast<uint32_t>(message.size());
  Write(&n, sizeof n);
  Write(message.data(), message.size());
}

void TRowSpool::Finish() {
  Write(&kEnd, 1);
  // Flushed and rewound so reading starts at the first record; Finish must come before any
  // ReadRow.
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
    throw EInOutError(std::string("Cannot write rows read ahead: ") + std::strerror(errno));
}

bool TRowSpool::ReadRow() {
  char kind = kEnd;
  Read(&kind, 1);
  if (kind == kEnd) return false;
  if (kind == kError) {
    uint32_t n = 0;
    Read(&n, sizeof n);
    std::string message(n, '\0');
    Read(message.data(), n);
    // The failure is raised where the rows reached it, so the reader sees the rows before it
    // first.
    throw EDatabaseError(message);
  }
  row_.clear();
  cells_.clear();
  for (size_t i = 0; i < Columns.size(); ++i) {
    uint32_t n = 0;
    Read(&n, sizeof n);
    const size_t at = row_.size();
    row_.resize(at + n);
    Read(row_.data() + at, n);
    // Cells are offset and length pairs into one buffer, so a view from Value stays valid only
    // until the next ReadRow.
    cells_.emplace_back(at, n);
  }
  return true;
}

std::string_view TRowSpool::Value(size_t column) const {
  if (column >= cells_.size()) throw EConvertError("List index out of bounds (" + std::to_string(column) + ")");
  return std::string_view(row_).substr(cells_[column].first, cells_[column].second);
}

// ---- TPrefetchBoard ----

void TPrefetchBoard::SetForThisThread(TPrefetchBoard* board) { threadBoard = board; }
TPrefetchBoard* TPrefetchBoard::ForThisThread() { return threadBoard; }

void TPrefetchBoard::Enter(int index) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    current_ = index;
  }
  changed_.notify_all();
}

void TPrefetchBoard::Leave(int index) {
  // The spool is moved out and destroyed after the lock is released, so closing its file does not
  // hold the lock.
  std::unique_ptr<TRowSpool> unused;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(index);
    if (it == entries_.end()) return;
    unused = std::move(it->second.Spool);
    entries_.erase(it);
  }
  changed_.notify_all();
}

std::unique_ptr<TRowSpool> TPrefetchBoard::Take(const std::string& sql) {
  std::unique_lock<std::mutex> guard(lock_);
  auto it = entries_.find(current_);
  if (it == entries_.end()) return nullptr;
  // Waits until the helper reading this item calls Done. A spool made for different SQL gives
  // null, and the caller then reads the item itself.
  changed_.wait(guard, [&] { return !it->second.Reading; });
  if (!it->second.Spool || it->second.Spool->Sql != sql) return nullptr;
  return std::move(it->second.Spool);
}

int TPrefetchBoard::NextItem(int count) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (ended_) return -1;
    // Example with stride_ 4, current_ 0 and next_ 0: items 1, 2 and 3 are handed out. Item 4 is
    // skipped to 5, which is not below 0+4, so the helper waits until current_ moves on.
    int index = std::max(next_, current_ + 1);
    // Every stride-th item is the running thread's to read itself, so it
    // reads while the helpers do rather than only waiting for them.
    if (index % stride_ == 0) ++index;
    if (index >= count) return -1;
    if (index < current_ + stride_) {
      next_ = index + 1;
      // The entry is created at claim time so that Done and Take can find it.
      entries_[index] = TEntry{};
      return index;
    }
    changed_.wait(guard);
  }
}

void TPrefetchBoard::Done(int index, std::unique_ptr<TRowSpool> spool) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(index);
    // An item that went by while it was read: its rows are not needed.
    if (it == entries_.end()) return;
    it->second.Reading = false;
    it->second.Spool = std::move(spool);
  }
  changed_.notify_all();
}

void TPrefetchBoard::End() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Once ended, every NextItem returns -1, including helpers woken from their wait.
    ended_ = true;
  }
  changed_.notify_all();
}

}  // namespace rowspill
