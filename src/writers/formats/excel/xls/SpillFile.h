// An anonymous scratch file that takes data too large to keep in memory
// (sheet cells, the shared-string table) until the workbook is assembled.
// It is created in a given folder (beside the output, so a full disk shows
// while rows arrive), loses its name at once and disappears when the object
// goes. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rowspill::xls {

class TSpillFile {
 public:
  // folder empty: the system's temporary folder.
  explicit TSpillFile(const std::string& folder);
  ~TSpillFile();
  TSpillFile(const TSpillFile&) = delete;
  TSpillFile& operator=(const TSpillFile&) = delete;

  // Appends bytes; buffered. Throws EWorkbookError when the disk refuses them.
  void Write(std::string_view bytes);
  // Bytes written so far, buffered ones included.
  uint64_t Size() const { return flushed_ + buffer_.size(); }
  // Hands [offset, offset + length) to `sink` in chunks.
  void Read(uint64_t offset, uint64_t length, const std::function<void(std::string_view)>& sink);

 private:
  void Flush();
  void WriteAll(const char* data, size_t size);
  int fd_ = -1;
  std::string buffer_;
  uint64_t flushed_ = 0;
};

}  // namespace rowspill::xls
