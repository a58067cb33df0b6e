/*
 * Picks a streaming gzip or zstd compressor from the output file name and feeds it bytes,
 * appending the compressed result to a caller's buffer. Compress may be called any number of
 * times, then Finish once to flush the stream's tail. Each call grows the buffer in 128 KB steps
 * and trims it back to the bytes produced. Errors raise EInOutError naming the file.
 */
#include "writers/OutputCompressor.h"

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "base/ZlibApi.h"
#include "writers/ZstdApi.h"

namespace rowspill {

namespace {

constexpr size_t kChunk = 128 * 1024;

class TGzipCompressor : public TOutputCompressor {
 public:
  explicit TGzipCompressor(std::string fileName) : fileName_(std::move(fileName)) {
    // 15 + 16: a gzip wrapper around the deflate stream.
    if (Zlib().deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EInOutError("Cannot compress file \"" + fileName_ + "\". zlib could not start.");
  }
  ~TGzipCompressor() override { Zlib().deflateEnd(&z_); }

  void Compress(std::string_view bytes, std::string& out) override {
    // zlib counts input in 32-bit units.
    while (!bytes.empty()) {
      // Pieces are at most 1 GiB each, and each is consumed fully before the next.
      const size_t n = bytes.size() > (1u << 30) ? (1u << 30) : bytes.size();
      Run(bytes.substr(0, n), Z_NO_FLUSH, out);
      bytes.remove_prefix(n);
    }
  }
  void Finish(std::string& out) override { Run({}, Z_FINISH, out); }

 private:
  void Run(std::string_view bytes, int flush, std::string& out) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      const size_t at = out.size();
      out.resize(at + kChunk);
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + at);
      z_.avail_out = static_cast<uInt>(kChunk);
      const int rc = Zlib().deflate(&z_, flush);
      // Trims the buffer to what deflate wrote before any error check, so earlier output stays
      // intact.
      out.resize(at + kChunk - z_.avail_out);
      if (rc == Z_STREAM_ERROR) throw EInOutError("Cannot compress file \"" + fileName_ + "\".");
      // Without flushing, spare output room means deflate consumed all input; when finishing, the
      // loop ends only at Z_STREAM_END and keeps going while the trailer still needs space.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_out != 0) break;
    }
  }

  std::string fileName_;
  z_stream z_{};
};

class TZstdCompressor : public TOutputCompressor {
 public:
  explicit TZstdCompressor(std::string fileName) : fileName_(std::move(fileName)), z_(Zstd().ZSTD_createCCtx()) {
    if (!z_) throw EInOutError("Cannot compress file \"" + fileName_ + "\". libzstd could not start.");
    Check(Zstd().ZSTD_CCtx_setParameter(z_, ZSTD_c_compressionLevel, ZSTD_CLEVEL_DEFAULT));
    // Adds a content checksum to each zstd frame.
    Check(Zstd().ZSTD_CCtx_setParameter(z_, ZSTD_c_checksumFlag, 1));
    // Compression runs on a worker thread of the library while the export
    // makes the next rows; a library built without threads stays in line.
    // 4 MB jobs: the worker keeps pace, and memory stays near 40 MB.
    if (!Zstd().ZSTD_isError(Zstd().ZSTD_CCtx_setParameter(z_, ZSTD_c_nbWorkers, 1)))
      Zstd().ZSTD_CCtx_setParameter(z_, ZSTD_c_jobSize, 4 << 20);
  }
  ~TZstdCompressor() override { Zstd().ZSTD_freeCCtx(z_); }

  void Compress(std::string_view bytes, std::string& out) override { Run(bytes, ZSTD_e_continue, out); }
  void Finish(std::string& out) override { Run({}, ZSTD_e_end, out); }

 private:
  void Check(size_t rc) {
    if (Zstd().ZSTD_isError(rc))
      throw EInOutError("Cannot compress file \"" + fileName_ + "\". " + Zstd().ZSTD_getErrorName(rc));
  }
  void Run(std::string_view bytes, ZSTD_EndDirective mode, std::string& out) {
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    for (;;) {
      const size_t at = out.size();
      out.resize(at + kChunk);
      ZSTD_outBuffer o{out.data() + at, kChunk, 0};
      const size_t left = Zstd().ZSTD_compressStream2(z_, &o, &in, mode);
      out.resize(at + o.pos);
      Check(left);
      // With ZSTD_e_end the call returns the bytes still to flush, so 0 means the frame is
      // complete; otherwise the call is done once all input is taken, even if the library still
      // holds some of it.
      const bool done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
      if (done) break;
    }
  }

  std::string fileName_;
  ZSTD_CCtx* z_;
};

}  // namespace

std::unique_ptr<TOutputCompressor> TOutputCompressor::ForName(const std::string& fileName) {
  const std::string lower = LowerCase(fileName);
  auto endsWith = [&](const char* ext) {
    const std::string e = ext;
    // The name must be longer than the extension, so a bare ".gz" does not match; matching ignores
    // case through the lower-cased copy.
    return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  if (endsWith(".gz")) return std::make_unique<TGzipCompressor>(fileName);
  if (endsWith(".zst")) return std::make_unique<TZstdCompressor>(fileName);
  // Any other name gets nullptr.
  return nullptr;
}

}  // namespace rowspill
