// TOutputCompressor: the compressed form of an output whose file name ends
// in ".gz" (gzip, zlib) or ".zst" (Zstandard, libzstd), made as a stream
// while the bytes are written, so memory stays flat at any size. What ends
// up in the file is exactly what `gzip -dc` / `zstd -dc` turn back into the
// bytes given. Errors raise EInOutError naming the file. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rowspill {

class TOutputCompressor {
 public:
  virtual ~TOutputCompressor() = default;
  // The compressor the name's last extension asks for (any case); nullptr
  // for any other name.
  static std::unique_ptr<TOutputCompressor> ForName(const std::string& fileName);

  // Appends the compressed form of `bytes` so far to `out`.
  virtual void Compress(std::string_view bytes, std::string& out) = 0;
  // Appends the end of the stream to `out`; nothing may follow.
  virtual void Finish(std::string& out) = 0;
};

}  // namespace rowspill
