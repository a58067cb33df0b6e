// TXlsxPackage: read access to an existing XLSX package (a zip of parts)
// through libzip: part names, whole small parts, streamed large parts, and
// the compressed bytes of a part for copying it unchanged.
//
// Part names are matched as OPC says, without the leading "/" and ignoring
// case. Raises EWorkbookError with the file name and a plain reason.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "writers/formats/excel/ZipWriter.h"

struct zip;

namespace rowspill {

class TXlsxPackage {
 public:
  // Opens `path`; a file that is not a zip package gets a message that says
  // what it is instead (an encrypted workbook, an Excel 97 file, ...).
  explicit TXlsxPackage(const std::string& path);
  ~TXlsxPackage();
  TXlsxPackage(const TXlsxPackage&) = delete;
  TXlsxPackage& operator=(const TXlsxPackage&) = delete;

  const std::string& Path() const { return path_; }
  // Part names in the order the archive stores them.
  const std::vector<std::string>& Names() const { return names_; }
  bool Has(std::string_view name) const;
  // The stored spelling of a part name, or empty.
  std::string Find(std::string_view name) const;

  // The whole part; raises beyond `limit` bytes.
  std::string Read(std::string_view name, uint64_t limit = 64u << 20) const;
  // Streams the part's bytes to `sink` in pieces; sink returns false to stop.
  void Stream(std::string_view name, const std::function<bool(std::string_view)>& sink) const;
  // Copies the part's compressed bytes unchanged into `out`.
  void CopyRaw(std::string_view name, TZipWriter& out) const;

 private:
  struct TEntry {
    uint64_t Index;
    std::string Name;
  };
  const TEntry& Entry(std::string_view name) const;
  [[noreturn]] void Fail(const std::string& reason) const;

  std::string path_;
  zip* zip_ = nullptr;
  std::vector<std::string> names_;
  std::map<std::string, TEntry> byKey_;  // lower-cased name
};

}  // namespace rowspill
