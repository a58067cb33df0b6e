#include "writers/formats/excel/xls/SpillFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/Errors.h"

namespace rowspill::xls {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;

[[noreturn]] void Fail(const char* what, int err) {
  throw EInOutError(std::string(what) + ": " + std::strerror(err));
}
}  // namespace

TSpillFile::TSpillFile() {
  file_ = std::tmpfile();
  if (!file_) Fail("Could not create a temporary file for the workbook", errno);
  buffer_.reserve(kBufferBytes);
}

TSpillFile::~TSpillFile() {
  if (file_) std::fclose(file_);
}

void TSpillFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  if (bytes.size() >= kBufferBytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
      Fail("Could not write the workbook's temporary data", errno);
    flushed_ += bytes.size();
    return;
  }
  buffer_.append(bytes);
}

void TSpillFile::Flush() {
  if (buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0)
    Fail("Could not write the workbook's temporary data", errno);
  flushed_ += buffer_.size();
  buffer_.clear();
}

void TSpillFile::Read(uint64_t offset, uint64_t length,
                      const std::function<void(std::string_view)>& sink) {
  Flush();
  std::string chunk(length < kBufferBytes ? length : kBufferBytes, '\0');
  const int fd = fileno(file_);
  while (length > 0) {
    const size_t want = length < chunk.size() ? length : chunk.size();
    const ssize_t got = pread(fd, chunk.data(), want, static_cast<off_t>(offset));
    if (got <= 0) Fail("Could not read the workbook's temporary data", got < 0 ? errno : EIO);
    sink(std::string_view(chunk.data(), static_cast<size_t>(got)));
    offset += static_cast<uint64_t>(got);
    length -= static_cast<uint64_t>(got);
  }
}

}  // namespace rowspill::xls
