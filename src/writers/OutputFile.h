// TOutputFile: one export output file, written under a temporary name in its
// destination folder and moved into place only when the export commits it,
// so an output that fails half-way never replaces the last good file.
//
// Lifecycle:
//   Create(name, backup)  opens name + ".partial" (the temporary file) under
//                         an exclusive advisory lock, emptied;
//   Buffer()/Write()/Flush()  fill it;
//   Commit()              flushes, syncs and closes it; then, when `backup`
//                         was asked and name exists, name becomes
//                         name + ".bak" (one generation), and the temporary
//                         file becomes name;
//   Abandon()             closes and deletes the temporary file: the earlier
//                         file stays exactly where it was.
// The destructor abandons an output that was not committed.
//
// Writers that produce their file in one go through a library (workbooks):
// Create with `streamed` false, let the library write the whole file at
// TempPath() (it may replace the file there), then Commit(); Abandon() on
// failure. Nothing need be written through Buffer().
//
// Compression: a streamed output whose name ends in ".gz" or ".zst" is
// written compressed as it goes (TOutputCompressor); the temporary name, the
// lock, ".bak" and every message use the real name as for any output.
//
// Locking: the temporary name is fixed per output, so two exports into the
// same file meet on it: the second gets EInOutError "I/O error 32" (the text
// of a file that another program holds) and changes nothing. An existing
// output that another export holds locked is refused the same way.
//
// Special files: an existing output, temporary or ".bak" path that is not a
// regular file (a folder, a device, a FIFO, a socket) is refused with a clear
// message; such a file is never opened for writing, renamed or deleted.
//
// Write failures: a failed or short flush raises EInOutError with the
// system's text, and the file counts as broken from then on: every later
// Flush and Commit raise too, so no later record lands after a gap. Only
// Abandon remains. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "writers/OutputCompressor.h"

namespace rowspill {

class TOutputFile {
 public:
  // Bytes collected before a write reaches the file.
  static constexpr size_t FlushSize = 64 * 1024;
  // What the temporary name adds to the output's name.
  static constexpr const char* PartialSuffix = ".partial";

  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Opens the temporary file of `fileName` (see the lifecycle above). Raises
  // EInOutError: "I/O error 32" when another export holds the output or its
  // temporary file, "Cannot create file "<name>". <reason>" otherwise; the
  // earlier file is untouched in every case. The folder must exist.
  // REQUIRES: !IsOpen().
  // `streamed`: the bytes come through Buffer()/Write(), so a ".gz" or
  // ".zst" name is written compressed.
  void Create(const std::string& fileName, bool backup, bool streamed = true);

  bool IsOpen() const { return fd_ >= 0; }
  // The output's final name (symbolic links resolved).
  const std::string& FileName() const { return fileName_; }
  // Where the output is written until it is committed.
  const std::string& TempPath() const { return tempName_; }
  // The name the earlier output gets at Commit when a backup was asked.
  const std::string& BackupPath() const { return bakName_; }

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
  // full included) and marks the file broken. REQUIRES: IsOpen().
  void Flush();
  // Puts the output in place (see above). Raises EInOutError on any failure,
  // having abandoned the output: the earlier file is then where it was.
  // Does nothing when not open.
  void Commit();
  // Closes and deletes the temporary file without raising. Does nothing when
  // not open.
  void Abandon();

 private:
  [[noreturn]] void Fail(const std::string& what, int err);
  void WriteToFile(const std::string& bytes);
  void MoveIntoPlace();

  // Bytes written back to disk in the background at a time.
  static constexpr uint64_t WritebackChunk = 8 * 1024 * 1024;

  std::string fileName_;
  std::string tempName_;
  std::string bakName_;
  std::string buffer_;
  std::unique_ptr<TOutputCompressor> compressor_;
  std::string packed_;  // compressed bytes on their way to the file
  int fd_ = -1;
  bool backup_ = false;
  bool broken_ = false;
  uint64_t written_ = 0;  // bytes handed to the file
  uint64_t kicked_ = 0;   // bytes whose write-back has been started
};

}  // namespace rowspill
