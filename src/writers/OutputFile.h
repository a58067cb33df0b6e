// TOutputFile: one export output file, opened for writing under an exclusive
// advisory lock (flock) so that two exports into the same file cannot
// interleave, with a write buffer that is flushed in bulk.
//
// Callers append encoded bytes to Buffer() and call MaybeFlush(); the file
// only sees whole buffers. Close() flushes, syncs and closes and raises on
// any failure there, so no written byte is lost silently; the destructor
// writes what is pending and closes without reporting errors (for unwinding
// after an earlier error). Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rowspill {

class TOutputFile {
 public:
  // Bytes collected before a write reaches the file.
  static constexpr size_t FlushSize = 64 * 1024;

  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Creates (or empties) the file and opens it for writing. When `backup`
  // is set and the file exists, it first becomes fileName + ".bak",
  // replacing an older backup (one generation is kept). A file locked by
  // another export raises EInOutError "I/O error 32" and is left untouched;
  // other failures raise EInOutError with the system's error text.
  // REQUIRES: !IsOpen().
  void Create(const std::string& fileName, bool backup);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& FileName() const { return fileName_; }

  // The pending bytes; append to it, then call MaybeFlush.
  std::string& Buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= FlushSize) Flush();
  }
  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    MaybeFlush();
  }
  // Writes the pending bytes. Raises EInOutError on a write failure (disk
  // full included). REQUIRES: IsOpen().
  void Flush();
  // Flushes, syncs to disk and closes; raises on any failure, the file being
  // closed either way. Does nothing when not open.
  void Close();
  // Closes without writing what is pending and without raising.
  void Abandon();

 private:
  [[noreturn]] void Fail(const std::string& what, int err);

  // Bytes written back to disk in the background at a time.
  static constexpr uint64_t WritebackChunk = 8 * 1024 * 1024;

  std::string fileName_;
  std::string buffer_;
  int fd_ = -1;
  uint64_t written_ = 0;  // bytes handed to the file
  uint64_t kicked_ = 0;   // bytes whose write-back has been started
};

}  // namespace rowspill
