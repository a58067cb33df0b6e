/*
 * Lays out a zip archive front to back: each entry's local header and data, then at Finish the
 * central directory and end records, with zip64 records once counts or offsets overflow 32 bits.
 * Output collects in out_ and goes to the descriptor at 1 MiB; written_ plus out_.size() is always
 * the file offset of the next byte, which each entry records as Offset. A streamed entry's header
 * is first written with zero sizes, and EndEntry rewrites it with pwrite once Compress has summed
 * CRC and sizes. Write gathers bytes and Submit hands 512 KiB chunks to a helper thread running
 * Compress; Drain waits for it and compresses any remainder on the caller's thread before headers
 * or the directory are touched.
 */
#include "writers/formats/excel/ZipWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileIO.h"
#include "base/ZlibApi.h"
#include "writers/formats/excel/Workbook.h"

namespace rowspill {

namespace {

// Put flushes at this size; the constructor reserves one deflate chunk more, as a single Put can
// pass it.
constexpr size_t kOutFlush = 1 << 20;
// Bytes of an entry collected before they go to the helper thread.
constexpr size_t kHandOver = 512 * 1024;
// Size of the deflate output buffer filled per deflate call.
constexpr size_t kZChunk = 256 * 1024;
// A size or offset at or above this is written as this value, with the real one moved to a zip64
// extra field.
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
// A streamed entry's local header carries 20 bytes of extra field: the OPC
// growth hint while the sizes fit 32 bits, the zip64 sizes when they do not.
constexpr uint16_t kReservedExtra = 20;

// Zip fields are little-endian: Put16(s, 0x1234) appends 0x34 then 0x12.
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Seconds are stored halved, so 14:30:45 gives (14<<11)|(30<<5)|22 = 29654. Times before 1980
// clamp to the first of January 1980.
void DosDateTime(time_t t, uint16_t& dosTime, uint16_t& dosDate) {
  struct tm tm {};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {  // the format starts in 1980
    dosTime = 0;
    dosDate = (1 << 5) | 1;
    return;
  }
  dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// A name with any byte at or above 0x80 gets general-purpose flag bit 11, marking it as UTF-8.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// The timestamp is taken once, so every streamed entry carries the writer's creation time.
TZipWriter::TZipWriter(const std::string& path, int level) : path_(path), level_(level) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail("create", errno);
  DosDateTime(time(nullptr), dosTime_, dosDate_);
  out_.reserve(kOutFlush + kZChunk);
}

// The helper finishes any chunk it holds before it sees quit_. Nothing is flushed or finished
// here.
TZipWriter::~TZipWriter() {
  if (helper_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    helper_.join();
  }
  if (zInit_) Zlib().deflateEnd(&z_);
  if (fd_ >= 0) ::close(fd_);
}

void TZipWriter::Fail(const std::string& what, int err) const {
  throw EInOutError("Can not " + what + " file \"" + path_ + "\": " + std::strerror(err));
}

// written_ advances only after the whole buffer is written, keeping offset arithmetic exact.
void TZipWriter::FlushOut() {
  if (out_.empty()) return;
  if (int err = WriteAll(fd_, out_)) Fail("write", err);
  written_ += out_.size();
  out_.clear();
}

void TZipWriter::Put(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kOutFlush) FlushOut();
}

// Used both when an entry begins and when it is patched, so a header must keep its length: a
// streamed one always carries 20 extra bytes, holding the growth hint while sizes fit and zip64
// sizes once they do not. A raw entry's sizes are known, so its header is final at once.
void TZipWriter::WriteLocalHeader(const TEntry& e) {
  bool zip64 = e.Size >= kMax32 || e.CompressedSize >= kMax32;
  std::string h;
  Put32(h, 0x04034b50);
  Put16(h, zip64 ? 45 : 20);
  Put16(h, IsAscii(e.Name) ? 0 : (1 << 11));
  Put16(h, e.Method);
  Put16(h, e.DosTime);
  Put16(h, e.DosDate);
  Put32(h, e.Crc);
  Put32(h, zip64 ? kMax32 : static_cast<uint32_t>(e.CompressedSize));
  Put32(h, zip64 ? kMax32 : static_cast<uint32_t>(e.Size));
  Put16(h, static_cast<uint16_t>(e.Name.size()));
  Put16(h, (zip64 || e.Streamed) ? kReservedExtra : 0);
  h += e.Name;
  // Zip64 block: header ID 1, 16 data bytes, then the uncompressed and compressed sizes.
  if (zip64) {
    Put16(h, 0x0001);
    Put16(h, 16);
    Put64(h, e.Size);
    Put64(h, e.CompressedSize);
  } else if (e.Streamed) {
    Put16(h, 0xA220);
    Put16(h, 16);
    Put16(h, 0xA028);
    Put16(h, 0);
    h.append(12, '\0');
  }
  Put(h);
}

// The header is built in out_ while the pending bytes are swapped aside, then written with pwrite
// at e.Offset; pwrite leaves the file position alone, so later writes keep appending. EINTR
// retries, and a zero-byte write fails as EIO.
void TZipWriter::PatchLocalHeader(const TEntry& e) {
  // The header may still sit in the output buffer; write everything first
  // so the patch lands on the file.
  FlushOut();
  std::string saved;
  saved.swap(out_);
  WriteLocalHeader(e);
  std::string header;
  header.swap(out_);
  out_.swap(saved);
  size_t done = 0;
  while (done < header.size()) {
    ssize_t n = ::pwrite(fd_, header.data() + done, header.size() - done, static_cast<off_t>(e.Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write", n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// Drain comes first so the helper no longer touches current_. The CRC is seeded with zlib's
// initial value, and windowBits -15 gives raw deflate without the zlib wrapper, as zip expects;
// later entries reuse the stream through deflateReset.
void TZipWriter::BeginEntry(const std::string& name) {
  Drain();
  current_ = TEntry{};
  current_.Name = name;
  current_.DosTime = dosTime_;
  current_.DosDate = dosDate_;
  current_.Offset = written_ + out_.size();
  current_.Streamed = true;
  current_.Crc = static_cast<uint32_t>(Zlib().crc32(0, nullptr, 0));
  WriteLocalHeader(current_);
  if (!zInit_) {
    if (Zlib().deflateInit2(&z_, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EWorkbookError("Can not start compressing for file \"" + path_ + "\".");
    zInit_ = true;
    zOut_ = std::make_unique<char[]>(kZChunk);
  } else {
    Zlib().deflateReset(&z_);
  }
  inEntry_ = true;
}

// With Z_NO_FLUSH a completely filled output buffer means more may be pending, so the loop runs
// again; with Z_FINISH it loops until Z_STREAM_END.
void TZipWriter::Deflate(const char* data, size_t n, int flush) {
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z_.avail_in = static_cast<uInt>(n);
  do {
    z_.next_out = reinterpret_cast<Bytef*>(zOut_.get());
    z_.avail_out = static_cast<uInt>(kZChunk);
    int rc = Zlib().deflate(&z_, flush);
    if (rc == Z_STREAM_ERROR) throw EWorkbookError("Compression failed for file \"" + path_ + "\".");
    size_t produced = kZChunk - z_.avail_out;
    current_.CompressedSize += produced;
    Put(std::string_view(zOut_.get(), produced));
    if (flush == Z_FINISH && rc == Z_STREAM_END) break;
  } while (z_.avail_out == 0 || (flush == Z_FINISH));
}

// Bytes stay in collected_ until 512 KiB gather; a smaller remainder is compressed by Drain.
void TZipWriter::Write(std::string_view bytes) {
  RaiseHelperError();
  collected_.append(bytes);
  if (collected_.size() >= kHandOver) Submit(false);
}

// The thread starts only with the first full chunk, so small entries never start it. At most one
// chunk is in flight while the next collects; swap reuses both buffers' capacity. The helper's
// Compress also writes out_ and current_, which the caller touches only after Drain.
void TZipWriter::Submit(bool all) {
  if (collected_.empty() || (!all && collected_.size() < kHandOver)) return;
  if (!helper_.joinable()) {
    collected_.reserve(kHandOver + kZChunk);
    inFlight_.reserve(kHandOver + kZChunk);
    helper_ = std::thread([this] { HelperLoop(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return !busy_; });
  if (helperError_) {
    lock.unlock();
    RaiseHelperError();
  }
  inFlight_.swap(collected_);
  collected_.clear();
  busy_ = true;
  lock.unlock();
  wake_.notify_all();
}

// The mutex guards only the flags; an exception is stored and busy_ cleared so the waiting caller
// wakes, and the loop continues so quit_ can end it.
void TZipWriter::HelperLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || quit_; });
    if (quit_) return;
    lock.unlock();
    try {
      Compress(inFlight_);
    } catch (...) {
      lock.lock();
      helperError_ = std::current_exception();
      busy_ = false;
      lock.unlock();
      wake_.notify_all();
      lock.lock();
      continue;
    }
    lock.lock();
    busy_ = false;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
  }
}

// Once the helper is idle the caller alone owns current_, z_ and out_.
void TZipWriter::Drain() {
  if (helper_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !busy_; });
  }
  RaiseHelperError();
  if (!collected_.empty()) {
    // The remainder is small: checksummed and deflated here.
    std::string rest;
    rest.swap(collected_);
    Compress(rest);
  }
}

// helperError_ is never cleared, so the entry fails on every later call.
void TZipWriter::RaiseHelperError() {
  if (!helper_.joinable()) return;
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error = helperError_;
  }
  // The entry is broken for good: every later call raises the same.
  if (error) std::rethrow_exception(error);
}

// The CRC and Size count uncompressed bytes; a 3 GiB piece goes through as three 1 GiB slices.
void TZipWriter::Compress(std::string_view bytes) {
  // zlib counts input in 32-bit units; feed huge pieces in slices.
  while (!bytes.empty()) {
    size_t n = bytes.size() > (1u << 30) ? (1u << 30) : bytes.size();
    current_.Crc = static_cast<uint32_t>(Zlib().crc32(current_.Crc, reinterpret_cast<const Bytef*>(bytes.data()),
                                               static_cast<uInt>(n)));
    current_.Size += n;
    Deflate(bytes.data(), n, Z_NO_FLUSH);
    bytes.remove_prefix(n);
  }
}

// Z_FINISH writes the final block first, so the patched header carries the final compressed size.
void TZipWriter::EndEntry() {
  Drain();
  Deflate(nullptr, 0, Z_FINISH);
  inEntry_ = false;
  PatchLocalHeader(current_);
  entries_.push_back(current_);
}

// The entry is neither patched nor listed in entries_; a no-op when no entry is open.
void TZipWriter::DropEntry() {
  if (!inEntry_) return;
  Drain();
  Deflate(nullptr, 0, Z_FINISH);
  inEntry_ = false;
}

// Removes every listed entry of that name; its bytes stay in the file.
void TZipWriter::Forget(const std::string& name) {
  Drain();
  std::erase_if(entries_, [&](const TEntry& e) { return e.Name == name; });
}

void TZipWriter::AddEntry(const std::string& name, std::string_view bytes) {
  BeginEntry(name);
  Write(bytes);
  EndEntry();
}

// Streamed stays false, so the header reserves no room, and zip64 follows from the given sizes.
void TZipWriter::BeginRaw(const TRawEntry& entry) {
  Drain();
  current_ = TEntry{};
  current_.Name = entry.Name;
  current_.Method = entry.Method;
  current_.Crc = entry.Crc;
  current_.CompressedSize = entry.CompressedSize;
  current_.Size = entry.Size;
  DosDateTime(entry.ModTime, current_.DosTime, current_.DosDate);
  current_.Offset = written_ + out_.size();
  WriteLocalHeader(current_);
}

// On a mismatch the entry is not listed in the directory.
void TZipWriter::EndRaw(uint64_t copied) {
  if (copied != current_.CompressedSize)
    throw EWorkbookError("Can not copy \"" + current_.Name + "\" into file \"" + path_ +
                         "\": the source holds fewer bytes than its directory says.");
  entries_.push_back(current_);
}

// A no-op once finished, as fd_ is then -1. For each entry, extra collects only the overflowing
// fields, in the order size, compressed size, offset: an entry at offset 5 GiB with small sizes
// gets an 8-byte extra holding just the offset.
void TZipWriter::Finish() {
  if (fd_ < 0) return;
  Drain();
  uint64_t cdOffset = written_ + out_.size();
  for (const TEntry& e : entries_) {
    std::string extra;
    if (e.Size >= kMax32) Put64(extra, e.Size);
    if (e.CompressedSize >= kMax32) Put64(extra, e.CompressedSize);
    if (e.Offset >= kMax32) Put64(extra, e.Offset);
    bool zip64 = !extra.empty();
    std::string h;
    Put32(h, 0x02014b50);
    Put16(h, zip64 ? 45 : 20);
    Put16(h, zip64 || e.Size >= kMax32 || e.CompressedSize >= kMax32 ? 45 : 20);
    Put16(h, IsAscii(e.Name) ? 0 : (1 << 11));
    Put16(h, e.Method);
    Put16(h, e.DosTime);
    Put16(h, e.DosDate);
    Put32(h, e.Crc);
    Put32(h, e.CompressedSize >= kMax32 ? kMax32 : static_cast<uint32_t>(e.CompressedSize));
    Put32(h, e.Size >= kMax32 ? kMax32 : static_cast<uint32_t>(e.Size));
    Put16(h, static_cast<uint16_t>(e.Name.size()));
    Put16(h, static_cast<uint16_t>(zip64 ? extra.size() + 4 : 0));
    Put16(h, 0);  // comment
    Put16(h, 0);  // disk
    Put16(h, 0);  // internal attributes
    Put32(h, 0);  // external attributes
    Put32(h, e.Offset >= kMax32 ? kMax32 : static_cast<uint32_t>(e.Offset));
    h += e.Name;
    if (zip64) {
      Put16(h, 0x0001);
      Put16(h, static_cast<uint16_t>(extra.size()));
      h += extra;
    }
    Put(h);
  }
  uint64_t cdEnd = written_ + out_.size();
  uint64_t cdSize = cdEnd - cdOffset;
  std::string t;
  // The zip64 end record and its locator come before the classic end record, whose overflowing
  // fields then hold all-ones; the locator points at cdEnd, where the zip64 record starts.
  if (entries_.size() >= 0xFFFF || cdOffset >= kMax32 || cdSize >= kMax32) {
    Put32(t, 0x06064b50);
    Put64(t, 44);
    Put16(t, 45);
    Put16(t, 45);
    Put32(t, 0);
    Put32(t, 0);
    Put64(t, entries_.size());
    Put64(t, entries_.size());
    Put64(t, cdSize);
    Put64(t, cdOffset);
    Put32(t, 0x07064b50);
    Put32(t, 0);
    Put64(t, cdEnd);
    Put32(t, 1);
  }
  Put32(t, 0x06054b50);
  Put16(t, 0);
  Put16(t, 0);
  uint16_t count = entries_.size() >= 0xFFFF ? 0xFFFF : static_cast<uint16_t>(entries_.size());
  Put16(t, count);
  Put16(t, count);
  Put32(t, cdSize >= kMax32 ? kMax32 : static_cast<uint32_t>(cdSize));
  Put32(t, cdOffset >= kMax32 ? kMax32 : static_cast<uint32_t>(cdOffset));
  Put16(t, 0);
  Put(t);
  FlushOut();
  // EINVAL is ignored, as fsync gives it for descriptors that cannot be synced.
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail("write", errno);
  // fd_ is cleared before close, so a failing close is not repeated by the destructor and
  // Finished() reports true.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("close", errno);
}

}  // namespace rowspill
