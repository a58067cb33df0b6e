// Compressed outputs written in many flushes: what the decompressors give
// back is every byte, in order, whatever the flush boundaries.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "writers/OutputFile.h"

namespace rowspill {
namespace {

// Inflates a whole gzip stream from memory in 64 KB chunks; window bits 15 plus 16 make zlib
// accept only the gzip wrapper. The loop stops at the first result other than Z_OK, which must be
// Z_STREAM_END with no input left over.
std::string Gunzip(const std::string& packed) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  int rc = Z_OK;
  while (rc == Z_OK) {
    char chunk[65536];
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the gzip stream";
  inflateEnd(&z);
  return out;
}

// Decompresses until all input is consumed. rc starts at 1 so that empty input fails the
// completeness check; a last result of 0 means the frame was fully decoded and flushed.
std::string Unzstd(const std::string& packed) {
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  std::string out;
  size_t rc = 1;
  while (in.pos < in.size) {
    char chunk[65536];
    ZSTD_outBuffer o{chunk, sizeof chunk, 0};
    rc = ZSTD_decompressStream(d, &o, &in);
    EXPECT_FALSE(ZSTD_isError(rc)) << ZSTD_getErrorName(rc);
    if (ZSTD_isError(rc)) break;
    out.append(chunk, o.pos);
  }
  EXPECT_EQ(rc, 0u) << "the frame is not complete";
  ZSTD_freeDCtx(d);
  return out;
}

TEST(OutputCompressor, ManyFlushesDecompressToEveryByte) {
  // 3 MB of text with every byte value, in pieces of uneven size.
  std::string plain;
  // Each line carries i*7919 and the byte i%256, so every byte value, zero included, appears many
  // times.
  for (int i = 0; plain.size() < 3 * 1024 * 1024; ++i)
    plain += std::to_string(i * 7919) + ";" + std::string(1, static_cast<char>(i % 256)) + "row\r\n";
  test::TempDir dir;
  struct {
    const char* name;
    std::string (*unpack)(const std::string&);
  } const cases[] = {{"out.csv.gz", Gunzip}, {"out.json.zst", Unzstd}, {"out.csv", nullptr}};
  for (const auto& c : cases) {
    TOutputFile file;
    file.Create(dir.File(c.name), false);
    // Piece sizes follow step*3 % 100003 + 1: 1, 4, 13, 40, 121, 364 and so on, never above
    // 100003, so writes both small and large reach the compressor at shifting offsets.
    for (size_t at = 0, step = 1; at < plain.size(); at += step, step = step * 3 % 100003 + 1)
      file.Write(std::string_view(plain).substr(at, step));
    file.Commit();
    const std::string written = test::ReadFileBytes(dir.File(c.name));
    if (c.unpack) {
      // Output must be under half the input size, which shows it was really compressed.
      EXPECT_LT(written.size(), plain.size() / 2) << c.name;
      EXPECT_EQ(c.unpack(written), plain) << c.name;
    } else {
      EXPECT_EQ(written, plain) << "a plain name stays plain";
    }
  }
}

TEST(OutputCompressor, AbandonedCompressedOutputLeavesNothing) {
  test::TempDir dir;
  TOutputFile file;
  file.Create(dir.File("out.csv.zst"), false);
  file.Write(std::string(200000, 'x'));
  file.Abandon();
  // Neither the target name nor that name with .partial appended may remain after Abandon.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.csv.zst")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.csv.zst.partial")));
}

}  // namespace
}  // namespace rowspill
