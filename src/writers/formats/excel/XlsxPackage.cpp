/*
 * Opens an existing XLSX zip read-only through libzip, after checking the file's first bytes so
 * that a file that is not a zip gets a reason naming what it is. The constructor indexes every
 * entry once. It keeps the stored order in names_ and a lower-cased key map in byKey_, and Has,
 * Find, Entry, Read, Stream and CopyRaw all look parts up through that map. Read collects a whole
 * part through Stream, while CopyRaw hands a part's still-compressed bytes to a TZipWriter. Every
 * failure raises EWorkbookError through Fail, with the path in front of the reason.
 */
#include "writers/formats/excel/XlsxPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/StrUtils.h"
#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/ZipApi.h"

namespace rowspill {

namespace {

// Lookup key, so that "/xl/Workbook.xml" and "xl/workbook.xml" both become "xl/workbook.xml";
// names then match without the leading slash and ignoring case.
std::string Key(std::string_view name) {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return LowerCase(name);
}

// An encrypted Office file is a compound document holding a stream named
// "EncryptedPackage"; its directory entry spells the name in UTF-16.
bool LooksEncrypted(int fd) {
  // Built once: each ASCII letter of the name followed by a zero byte, which is the little-endian
  // UTF-16 spelling a directory entry uses.
  static const std::string needle = [] {
    std::string s;
    for (char c : std::string("EncryptedPackage")) {
      s += c;
      s += '\0';
    }
    return s;
  }();
  std::string data;
  char buf[1 << 16];
  ssize_t n;
  while (data.size() < (64u << 20) && (n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  return data.find(needle) != std::string::npos;
}

}  // namespace

void TXlsxPackage::Fail(const std::string& reason) const {
  throw EWorkbookError("The file \"" + path_ + "\" " + reason);
}

TXlsxPackage::TXlsxPackage(const std::string& path) : path_(path) {
  struct stat st;
  // stat comes first, so a missing path or a folder is reported before any open.
  if (::stat(path.c_str(), &st) != 0) Fail(std::string("can not be read: ") + std::strerror(errno) + ".");
  if (!S_ISREG(st.st_mode)) Fail("is not a regular file.");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(std::string("can not be read: ") + std::strerror(errno) + ".");
  unsigned char head[8] = {};
  ssize_t got = ::read(fd, head, sizeof head);
  // Fewer than four bytes can not hold the zip signature checked below.
  if (got < 4) {
    ::close(fd);
    Fail("is empty or too short to be an Excel 2007 workbook.");
  }
  static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Only a full eight-byte head that equals this signature counts as a compound document. It is
  // then searched for the encryption stream name to choose the message. Fail never returns, so the
  // descriptor is closed before each call.
  if (got == 8 && std::memcmp(head, ole, 8) == 0) {
    bool encrypted = LooksEncrypted(fd);
    ::close(fd);
    if (encrypted) Fail("is password-protected (encrypted); save it without a password to export into it.");
    Fail("is an Excel 97-2003 workbook or another compound document, not an Excel 2007 workbook.");
  }
  ::close(fd);
  // The byte pairs after "PK" are checked one by one, so the local-header and end-of-directory
  // signatures both pass, as do their mixed pairings.
  if (!(head[0] == 'P' && head[1] == 'K' && (head[2] == 3 || head[2] == 5) && (head[3] == 4 || head[3] == 6)))
    Fail("is not an Excel 2007 workbook (it is not a zip package).");

  int err = 0;
  // ZIP_CHECKCONS asks libzip for extra consistency checks. On failure err holds a libzip code,
  // which is turned into text through a zip_error_t below.
  zip_ = Zip().zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!zip_) {
    zip_error_t ze;
    Zip().zip_error_init_with_code(&ze, err);
    std::string msg = Zip().zip_error_strerror(&ze);
    Zip().zip_error_fini(&ze);
    Fail("is damaged or truncated: " + msg + ".");
  }
  zip_int64_t count = Zip().zip_get_num_entries(zip_, 0);
  // A throwing constructor runs no destructor, so each failure in this loop closes the archive and
  // nulls zip_ before calling Fail.
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t zs;
    if (Zip().zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &zs) != 0 || !(zs.valid & ZIP_STAT_NAME)) {
      Zip().zip_close(zip_);
      zip_ = nullptr;
      Fail("is damaged: an entry of its zip directory can not be read.");
    }
    if ((zs.valid & ZIP_STAT_ENCRYPTION_METHOD) && zs.encryption_method != ZIP_EM_NONE) {
      Zip().zip_close(zip_);
      zip_ = nullptr;
      Fail("holds encrypted parts; save it without a password to export into it.");
    }
    names_.emplace_back(zs.name);
    // Two entries whose names differ only in case share one key; emplace keeps the first, while
    // names_ keeps both.
    byKey_.emplace(Key(zs.name), TEntry{static_cast<uint64_t>(i), zs.name});
  }
}

TXlsxPackage::~TXlsxPackage() {
  // zip_discard closes the archive without writing anything back.
  if (zip_) Zip().zip_discard(zip_);
}

bool TXlsxPackage::Has(std::string_view name) const { return byKey_.count(Key(name)) > 0; }

std::string TXlsxPackage::Find(std::string_view name) const {
  auto it = byKey_.find(Key(name));
  // An empty result means the part is absent; callers test for it that way.
  return it == byKey_.end() ? std::string() : it->second.Name;
}

const TXlsxPackage::TEntry& TXlsxPackage::Entry(std::string_view name) const {
  auto it = byKey_.find(Key(name));
  // Raises for a missing part, so the callers of Entry need no check of their own.
  if (it == byKey_.end()) Fail("lacks the part \"" + std::string(name) + "\".");
  return it->second;
}

void TXlsxPackage::Stream(std::string_view name, const std::function<bool(std::string_view)>& sink) const {
  const TEntry& e = Entry(name);
  zip_file_t* f = Zip().zip_fopen_index(zip_, e.Index, 0);
  // Flags 0 let libzip decompress, so sink receives the uncompressed bytes of the part.
  if (!f) Fail("is damaged: its part \"" + e.Name + "\" can not be opened: " + Zip().zip_strerror(zip_) + ".");
  char buf[64 * 1024];
  for (;;) {
    zip_int64_t n = Zip().zip_fread(f, buf, sizeof buf);
    if (n < 0) {
      std::string msg = Zip().zip_file_strerror(f);
      Zip().zip_fclose(f);
      Fail("is damaged or truncated: its part \"" + e.Name + "\" can not be read: " + msg + ".");
    }
    // A read of 0 bytes ends the part, and a sink that returns false stops early; both paths reach
    // the zip_fclose below.
    if (n == 0) break;
    if (!sink(std::string_view(buf, static_cast<size_t>(n)))) break;
  }
  Zip().zip_fclose(f);
}

std::string TXlsxPackage::Read(std::string_view name, uint64_t limit) const {
  std::string out;
  Stream(name, [&](std::string_view piece) {
    out.append(piece);
    // The size is tested after each piece is appended, so any part longer than limit raises,
    // whatever the piece size. The default limit is 64 MiB.
    if (out.size() > limit) Fail("has a part \"" + std::string(name) + "\" too large to be edited.");
    return true;
  });
  return out;
}

void TXlsxPackage::CopyRaw(std::string_view name, TZipWriter& out) const {
  const TEntry& e = Entry(name);
  zip_stat_t zs;
  if (Zip().zip_stat_index(zip_, e.Index, 0, &zs) != 0) Fail("is damaged: \"" + e.Name + "\" can not be read.");
  TZipWriter::TRawEntry raw;
  raw.Name = e.Name;
  // Method, CRC and both sizes come from the central directory, so the writer can record the entry
  // without compressing it again.
  raw.Method = static_cast<uint16_t>(zs.comp_method);
  raw.Crc = zs.crc;
  raw.CompressedSize = zs.comp_size;
  raw.Size = zs.size;
  // An entry without a stored modification time gets the current time.
  raw.ModTime = (zs.valid & ZIP_STAT_MTIME) ? zs.mtime : time(nullptr);
  // ZIP_FL_COMPRESSED makes zip_fread return the stored, still-compressed bytes.
  zip_file_t* f = Zip().zip_fopen_index(zip_, e.Index, ZIP_FL_COMPRESSED);
  if (!f) Fail("is damaged: its part \"" + e.Name + "\" can not be opened: " + Zip().zip_strerror(zip_) + ".");
  try {
    // The callback fills buf, returns the byte count (0 at the end) and raises from inside itself
    // on a read error.
    out.AddRawEntry(raw, [&](char* buf, size_t size) -> int64_t {
      zip_int64_t n = Zip().zip_fread(f, buf, size);
      if (n < 0) Fail("is damaged or truncated: its part \"" + e.Name + "\" can not be read: " + Zip().zip_file_strerror(f) + ".");
      return n;
    });
  } catch (...) {
    Zip().zip_fclose(f);
    throw;
  }
  Zip().zip_fclose(f);
}

}  // namespace rowspill
