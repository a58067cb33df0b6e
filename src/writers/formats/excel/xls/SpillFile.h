// An anonymous temporary file that takes data too large to keep in memory
// (sheet cells, the shared-string table) until the workbook is assembled.
// The file has no name and disappears when the object goes; not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace rowspill::xls {

class TSpillFile {
 public:
  TSpillFile();
  ~TSpillFile();
  TSpillFile(const TSpillFile&) = delete;
  TSpillFile& operator=(const TSpillFile&) = delete;

  // Appends bytes; buffered. Throws EInOutError when the disk refuses them.
  void Write(std::string_view bytes);
  // Bytes written so far, buffered ones included.
  uint64_t Size() const { return flushed_ + buffer_.size(); }
  // Hands [offset, offset + length) to `sink` in chunks.
  void Read(uint64_t offset, uint64_t length, const std::function<void(std::string_view)>& sink);

 private:
  void Flush();
  FILE* file_ = nullptr;
  std::string buffer_;
  uint64_t flushed_ = 0;
};

}  // namespace rowspill::xls
