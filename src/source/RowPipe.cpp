#include "source/RowPipe.h"

#include <cstdint>

#include "base/CoarseClock.h"
#include "odbc/OdbcQuery.h"

namespace rowspill {
namespace {

constexpr size_t kBlocks = 4;
constexpr size_t kBlockBytes = 256 * 1024;
constexpr size_t kBlockRows = 4096;
// A block goes over once it has waited this long for rows: on a slow link
// the caller gets what has arrived (and sees Stop) instead of waiting for a
// full block.
constexpr int64_t kBlockWaitNs = 50 * 1000 * 1000;

}  // namespace

TRowPipe::TRowPipe(odbc::TOdbcQuery& query)
    : query_(query), columns_(static_cast<size_t>(query.FieldCount())), scratch_(columns_) {
  for (size_t i = 0; i < kBlocks; ++i) {
    blocks_.push_back(std::make_unique<TBlock>());
    blocks_.back()->Data.reserve(kBlockBytes + 4096);
    free_.push_back(blocks_.back().get());
  }
  reader_ = std::thread([this] { Run(); });
  try {
    TakeBlock();
  } catch (...) {
    Stop(false);
    throw;
  }
}

TRowPipe::~TRowPipe() { Stop(false); }

void TRowPipe::Stop(bool interrupt) {
  if (!reader_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  if (interrupt) query_.Interrupt();
  reader_.join();
  atEnd_ = true;
}

void TRowPipe::Run() {
  for (;;) {
    TBlock* block = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return stop_ || !free_.empty(); });
      if (stop_) return;
      block = free_.back();
      free_.pop_back();
    }
    block->Clear();
    // A block that once held a very long value gives its memory back.
    if (block->Data.capacity() > 4 * kBlockBytes) {
      std::string().swap(block->Data);
      block->Data.reserve(kBlockBytes + 4096);
    }
    bool stopping = false;
    const int64_t started = CoarseNowNs();
    try {
      while (!query_.Eof() && !stop_ &&
             (block->Rows == 0 || (block->Data.size() < kBlockBytes && block->Rows < kBlockRows &&
                                   CoarseNowNs() - started < kBlockWaitNs))) {
        for (size_t c = 0; c < columns_; ++c) {
          bool null = false;
          std::string_view v = query_.RawValue(static_cast<int>(c), null);
          block->Data.append(v.data(), v.size());
          block->Ends.push_back(block->Data.size());
          block->Nulls.push_back(null ? 1 : 0);
        }
        ++block->Rows;
        query_.Next();
      }
      block->Last = query_.Eof();
    } catch (...) {
      block->Error = std::current_exception();
      block->Last = true;
    }
    const bool oversized = block->Data.size() > kBlockBytes;
    {
      std::unique_lock<std::mutex> guard(lock_);
      full_.push_back(block);
      changed_.notify_all();
      // Rows of very long values are not read further ahead than the one
      // the caller is writing: memory stays at about two such rows, as
      // without the pipe.
      if (oversized && !block->Last) changed_.wait(guard, [this] { return stop_ || fullHead_ >= full_.size(); });
      stopping = stop_;
    }
    if (block->Last || stopping) return;
  }
}

void TRowPipe::TakeBlock() {
  std::unique_lock<std::mutex> guard(lock_);
  if (current_ != nullptr) {
    free_.push_back(current_);
    current_ = nullptr;
    changed_.notify_all();
  }
  changed_.wait(guard, [this] { return fullHead_ < full_.size(); });
  current_ = full_[fullHead_++];
  if (fullHead_ == full_.size()) {
    full_.clear();
    fullHead_ = 0;
  }
  row_ = 0;
  guard.unlock();
  // The reading thread may wait for the caller to take what it read.
  changed_.notify_all();
  // A block may come without rows: the end, or an error before any row.
  if (current_->Rows == 0) {
    atEnd_ = true;
    if (current_->Error) std::rethrow_exception(current_->Error);
  }
}

bool TRowPipe::HasRow() { return !atEnd_; }

void TRowPipe::Next() {
  if (atEnd_) return;
  if (++row_ < current_->Rows) return;
  if (current_->Error) {
    atEnd_ = true;
    std::rethrow_exception(current_->Error);
  }
  if (current_->Last) {
    atEnd_ = true;
    return;
  }
  TakeBlock();
}

std::string_view TRowPipe::Value(size_t column) {
  if (atEnd_ || column >= columns_) return {};
  const size_t i = row_ * columns_ + column;
  if (current_->Nulls[i]) return {};
  const size_t start = i == 0 ? 0 : current_->Ends[i - 1];
  const std::string_view raw = std::string_view(current_->Data).substr(start, current_->Ends[i] - start);
  return query_.FormatRaw(static_cast<int>(column), raw, scratch_[column]);
}

}  // namespace rowspill
