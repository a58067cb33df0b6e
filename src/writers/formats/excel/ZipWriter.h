// TZipWriter: writes a zip archive front to back into one file, each entry
// either deflated as its bytes arrive or copied already compressed from
// another archive. Memory stays at a few buffers whatever an entry's size:
// an entry's local header is written first and patched in place once its
// sizes and checksum are known, so no data descriptor is needed and every
// reader sees plain headers. Entries beyond 4 GiB switch to zip64 in place
// (room is reserved in each streamed header for that).
//
// Streamed bytes are checksummed, deflated and written on a helper thread
// while the caller makes the next ones (one chunk in flight at a time, so
// memory stays bounded); every other operation first waits for it.
//
// File errors raise EInOutError naming the file and the system's reason
// ("No space left on device"); others EWorkbookError. An error met by the
// helper thread is raised by the next call. Not thread-safe for callers.
// The file is left as it is when the writer is destroyed; the owner removes
// it if unfinished.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <zlib.h>

namespace rowspill {

class TZipWriter {
 public:
  // Deflate level for streamed entries: sheet XML compresses about 10:1
  // even at the fastest level, which costs a third of the default's time.
  static constexpr int DefaultLevel = 1;

  // Creates (or truncates) the file.
  explicit TZipWriter(const std::string& path, int level = DefaultLevel);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  const std::string& Path() const { return path_; }

  // Streamed entry: BeginEntry, any number of Write, EndEntry.
  // REQUIRES: no entry open.
  void BeginEntry(const std::string& name);
  void Write(std::string_view bytes);
  void EndEntry();
  // Leaves the open entry out of the archive's directory (its bytes stay as
  // dead space). For a sheet dropped before the workbook is saved.
  void DropEntry();
  bool InEntry() const { return inEntry_; }
  // Leaves a finished entry out of the directory (a sheet written earlier
  // in this run and then replaced or deleted).
  void Forget(const std::string& name);

  // A whole entry from memory.
  void AddEntry(const std::string& name, std::string_view bytes);

  // An entry whose compressed bytes come from elsewhere unchanged: method,
  // CRC and sizes as the source archive recorded them. `read` is called
  // until it returns 0 and must deliver exactly compressedSize bytes.
  struct TRawEntry {
    std::string Name;
    uint16_t Method = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t Size = 0;
    time_t ModTime = 0;
  };
  template <class Reader>
  void AddRawEntry(const TRawEntry& entry, Reader&& read) {
    BeginRaw(entry);
    char chunk[64 * 1024];
    uint64_t copied = 0;
    for (;;) {
      int64_t n = read(chunk, sizeof chunk);
      if (n <= 0) break;
      copied += static_cast<uint64_t>(n);
      Put(std::string_view(chunk, static_cast<size_t>(n)));
    }
    EndRaw(copied);
  }

  // Writes the central directory, flushes, syncs and closes.
  void Finish();
  bool Finished() const { return fd_ < 0; }

 private:
  struct TEntry {
    std::string Name;
    uint16_t Method = 8;
    uint16_t DosTime = 0, DosDate = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t Size = 0;
    uint64_t Offset = 0;
    bool Streamed = false;  // header carries reserved room for zip64
  };

  void WriteLocalHeader(const TEntry& e);
  void PatchLocalHeader(const TEntry& e);
  void BeginRaw(const TRawEntry& entry);
  void EndRaw(uint64_t copied);
  void Deflate(const char* data, size_t n, int flush);
  // Checksums and deflates `bytes` into the current entry (either thread).
  void Compress(std::string_view bytes);
  // Hands the collected bytes to the helper thread once the previous chunk
  // is done. `all`: also a small remainder.
  void Submit(bool all);
  // Waits until the helper thread is idle with nothing left to hand over,
  // then raises what it met.
  void Drain();
  void RaiseHelperError();
  void HelperLoop();
  void Put(std::string_view bytes);
  void FlushOut();
  [[noreturn]] void Fail(const std::string& what, int err) const;

  std::string path_;
  int fd_ = -1;
  int level_;
  std::string out_;     // pending output bytes
  uint64_t written_ = 0;  // bytes handed to the file, out_ excluded
  std::vector<TEntry> entries_;
  TEntry current_;
  bool inEntry_ = false;
  bool zInit_ = false;
  z_stream z_{};
  std::unique_ptr<char[]> zOut_;
  uint16_t dosTime_ = 0, dosDate_ = 0;

  // The helper thread's side: `inFlight_` is its chunk while `busy_`; the
  // caller fills `collected_` meanwhile. Everything else of the writer is
  // touched by the helper only while `busy_`, and by the caller only when
  // not (Drain), so the mutex hand-over orders every access.
  std::string collected_;
  std::string inFlight_;
  std::thread helper_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool busy_ = false;
  bool quit_ = false;
  std::exception_ptr helperError_;
};

}  // namespace rowspill
