// The shared-string table (SST) of a workbook being written, and the index
// (EXTSST) that locates every n-th string in the stream.
//
// Strings go to a spill file as finished SST/CONTINUE records, so a workbook
// of any size keeps only the de-duplication map in memory, and that map stops
// growing past a fixed budget (later repeats are then stored again, which the
// format allows). Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "writers/formats/excel/xls/BiffFormat.h"
#include "writers/formats/excel/xls/SpillFile.h"

namespace rowspill::xls {

class TSstIndex {
 public:
  // Called for every string in order: `pos` is where the string starts,
  // counted from the first byte of the SST record; `inRecord` is its offset
  // from the start of the record holding it (record header included).
  void Note(uint64_t index, uint64_t pos, uint32_t inRecord);
  // EXTSST record data; `sstStart` is the stream position of the SST record.
  std::string ExtSstData(uint64_t sstStart) const;
  size_t DataSize() const { return 2 + 8 * entries_.size(); }

 private:
  uint32_t step_ = 8;
  std::vector<std::pair<uint64_t, uint16_t>> entries_;  // entries_[k] describes string k * step_
};

// Lets the map be searched with a string_view, so a repeat costs no copy.
struct TStringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class TSstWriter {
 public:
  // fresh: the table is new and starts with its own SST record (whose first
  // 8 bytes, the counts, are filled in by the caller when the workbook is
  // assembled). Otherwise the strings extend an existing table in CONTINUE
  // records: `basePos` is that table's length in bytes, `existing` its count.
  // Scratch data goes to `folder` (see TSpillFile).
  TSstWriter(bool fresh, uint64_t basePos, uint32_t existing, TSstIndex& index, const std::string& folder);

  // Index of the string in the table; throws EWorkbookError for text longer
  // than a cell can hold.
  uint32_t Add(std::string_view utf8);
  // Writes the last record out. REQUIRES: no Add afterwards.
  void Finish();

  uint32_t Count() const { return count_; }
  uint32_t References() const { return references_; }
  TSpillFile& Spill() { return spill_; }

 private:
  void StartRecord(uint16_t type);
  void EndRecord();
  size_t Room() const { return kMaxRecordData - record_.size(); }

  TSstIndex& index_;
  TSpillFile spill_;
  uint64_t basePos_;
  uint32_t count_;
  uint32_t references_ = 0;
  uint16_t recordType_ = 0;
  std::string record_;
  TBiffText text_;
  std::unordered_map<std::string, uint32_t, TStringHash, std::equal_to<>> seen_;
  size_t seenBytes_ = 0;
};

}  // namespace rowspill::xls
