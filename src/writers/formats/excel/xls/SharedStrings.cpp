#include "writers/formats/excel/xls/SharedStrings.h"

#include "writers/formats/excel/Workbook.h"

namespace rowspill::xls {

namespace {
// Excel sizes its buckets so that there are at most 128 of them.
constexpr size_t kMaxIndexEntries = 128;
// Memory the de-duplication map may take for its keys.
constexpr size_t kDedupBudget = 16 * 1024 * 1024;
}  // namespace

void TSstIndex::Note(uint64_t index, uint64_t pos, uint32_t inRecord) {
  if (index % step_ != 0 || index / step_ != entries_.size()) return;
  entries_.emplace_back(pos, static_cast<uint16_t>(inRecord));
  if (entries_.size() > kMaxIndexEntries) {
    // Too many buckets: keep every other one and double the bucket size.
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); i += 2) entries_[kept++] = entries_[i];
    entries_.resize(kept);
    step_ *= 2;
  }
}

std::string TSstIndex::ExtSstData(uint64_t sstStart) const {
  std::string data;
  Put16(data, step_);
  for (const auto& [pos, inRecord] : entries_) {
    Put32(data, static_cast<uint32_t>(sstStart + pos));
    Put16(data, inRecord);
    Put16(data, 0);
  }
  return data;
}

TSstWriter::TSstWriter(bool fresh, uint64_t basePos, uint32_t existing, TSstIndex& index,
                       const std::string& folder)
    : index_(index), spill_(folder), basePos_(basePos), count_(existing) {
  record_.reserve(kMaxRecordData);
  if (fresh) {
    StartRecord(kRecSst);
    record_.append(8, '\0');  // cstTotal, cstUnique: known when the workbook is assembled
  } else {
    StartRecord(kRecContinue);
  }
}

void TSstWriter::StartRecord(uint16_t type) {
  recordType_ = type;
  record_.clear();
}

void TSstWriter::EndRecord() {
  if (record_.empty() && recordType_ == kRecContinue) return;
  std::string header;
  Put16(header, recordType_);
  Put16(header, static_cast<uint32_t>(record_.size()));
  spill_.Write(header);
  spill_.Write(record_);
  record_.clear();
}

uint32_t TSstWriter::Add(std::string_view utf8) {
  ++references_;
  if (auto it = seen_.find(utf8); it != seen_.end()) return it->second;
  EncodeText(utf8, text_);
  const size_t units = text_.Units();
  if (units > kMaxCellTextUnits)
    throw EWorkbookError("A text of " + std::to_string(units) +
                        " characters does not fit an Excel cell (at most 32767).");
  const size_t charSize = text_.Compressed ? 1 : 2;
  const uint8_t flags = text_.Compressed ? 0 : 1;
  // The 3-byte header and the first character stay together in one record.
  if (Room() < 3 + (units ? charSize : 0)) {
    EndRecord();
    StartRecord(kRecContinue);
  }
  const uint32_t id = count_++;
  index_.Note(id, basePos_ + spill_.Size() + record_.size() + 4, static_cast<uint32_t>(record_.size() + 4));
  Put16(record_, static_cast<uint32_t>(units));
  Put8(record_, flags);
  size_t done = 0;
  while (done < units) {
    size_t fit = Room() / charSize;
    if (fit == 0) {
      EndRecord();
      StartRecord(kRecContinue);
      Put8(record_, flags);  // each continued piece of characters restates its width
      continue;
    }
    if (fit > units - done) fit = units - done;
    PutTextChars(record_, text_, done, fit);
    done += fit;
  }
  if (seenBytes_ + utf8.size() < kDedupBudget) {
    seen_.emplace(std::string(utf8), id);
    seenBytes_ += utf8.size() + 32;
  }
  return id;
}

void TSstWriter::Finish() { EndRecord(); }

}  // namespace rowspill::xls
