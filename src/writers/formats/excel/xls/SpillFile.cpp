/*
 * Buffers appended bytes in memory and sends them to an unlinked temporary file, reading ranges
 * back with pread. Size counts the buffered bytes as well as the written ones, and Read flushes
 * first, so every read sees all data appended so far.
 */
#include "writers/formats/excel/xls/SpillFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

#include "writers/formats/excel/Workbook.h"

namespace rowspill::xls {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;

[[noreturn]] void Fail(const std::string& what, int err) {
  throw EWorkbookError(what + ": " + std::strerror(err));
}
}  // namespace

TSpillFile::TSpillFile(const std::string& folder) {
  std::string pattern =
      (folder.empty() ? std::filesystem::temp_directory_path().string() : folder) + "/.rowspill-xls-XXXXXX";
  // mkstemp replaces the trailing XXXXXX in place, so pattern then holds the real name used by
  // unlink.
  fd_ = mkstemp(pattern.data());
  // The substr cuts the file-name part off the pattern, so the message names the folder.
  if (fd_ < 0) Fail("Could not create a scratch file in \"" + pattern.substr(0, pattern.size() - 20) + "\"", errno);
  // After unlinking, the file can only be reached through fd_, and the system frees its space once
  // fd_ is closed.
  unlink(pattern.c_str());
  buffer_.reserve(kBufferBytes);
}

TSpillFile::~TSpillFile() {
  if (fd_ >= 0) close(fd_);
}

void TSpillFile::WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd_, data, size);
    if (done < 0 && errno == EINTR) continue;
    // A write that stores nothing and gives no error is reported as ENOSPC, so the loop cannot
    // spin forever.
    if (done <= 0) Fail("Could not write the workbook's scratch data", done < 0 ? errno : ENOSPC);
    data += done;
    size -= static_cast<size_t>(done);
  }
}

void TSpillFile::Write(std::string_view bytes) {
  // Flushing before a write that would overflow the buffer keeps the bytes in order on disk.
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  // Data of 64 KiB or more skips the buffer once the earlier bytes have been flushed.
  if (bytes.size() >= kBufferBytes) {
    WriteAll(bytes.data(), bytes.size());
    flushed_ += bytes.size();
    return;
  }
  buffer_.append(bytes);
}

void TSpillFile::Flush() {
  if (buffer_.empty()) return;
  WriteAll(buffer_.data(), buffer_.size());
  flushed_ += buffer_.size();
  buffer_.clear();
}

void TSpillFile::Read(uint64_t offset, uint64_t length,
                      const std::function<void(std::string_view)>& sink) {
  Flush();
  std::string chunk(length < kBufferBytes ? length : kBufferBytes, '\0');
  while (length > 0) {
    const size_t want = length < chunk.size() ? length : chunk.size();
    const ssize_t got = pread(fd_, chunk.data(), want, static_cast<off_t>(offset));
    // pread returns 0 at end of file, so a range past the data is reported as EIO. Short reads are
    // handled by the loop.
    if (got <= 0) Fail("Could not read the workbook's scratch data", got < 0 ? errno : EIO);
    sink(std::string_view(chunk.data(), static_cast<size_t>(got)));
    offset += static_cast<uint64_t>(got);
    length -= static_cast<uint64_t>(got);
  }
}

}  // namespace rowspill::xls
