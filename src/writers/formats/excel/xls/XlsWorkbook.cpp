/*
 * Holds the workbook-wide (globals) records of a BIFF8 workbook in memory and a list of its
 * sheets, then streams the cells written for one sheet at a time into a shared spill file. The
 * constructor either builds minimal globals for a new workbook or adopts the globals of an
 * existing file without its BOUNDSHEET records, which are regenerated at save time. For an
 * existing file it also finds the SST and EXTSST records and walks the old strings. It picks the
 * cell format that new cells will use. Each Begin* method first closes any open sheet and then
 * starts a TCellTableWriter; WriteText, WriteNumber and EndRow need that writer, and EndSheet
 * hands its finished table to the sheet. Adding or deleting a sheet renumbers the positional sheet
 * references in the globals through ShiftSheetRefs.
 */
#include "writers/formats/excel/xls/XlsWorkbook.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "writers/formats/excel/Workbook.h"

namespace rowspill::xls {

namespace {

// Throws the message as EWorkbookError; being [[noreturn]], it can end a check without a return
// after it.
[[noreturn]] void Refuse(const std::string& text) { throw EWorkbookError(text); }

// Folder for scratch files. An empty path gives an empty string, and a bare name such as "out.xls"
// has an empty parent, so "." (the current directory) is used.
std::string FolderOf(const std::string& path) {
  if (path.empty()) return {};
  const auto parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}
}  // namespace

// cellSpill_ is built from scratchFolder_; this works because scratchFolder_ is declared before
// cellSpill_ in the class.
TXlsWorkbook::TXlsWorkbook(const std::string& existingPath, const std::string& outputPath)
    : outputPath_(outputPath), scratchFolder_(FolderOf(outputPath)), cellSpill_(scratchFolder_) {
  // A new workbook starts its string table empty (no old bytes, no old strings), the same way
  // AdoptSource does for a source without an SST.
  if (existingPath.empty()) {
    BuildNewGlobals();
    sst_ = std::make_unique<TSstWriter>(true, 0, 0, sstIndex_, scratchFolder_);
    return;
  }
  source_ = std::make_unique<TXlsSource>(existingPath);
  AdoptSource();
}

TXlsWorkbook::~TXlsWorkbook() = default;

// Four FONT records, 15 XFs built with XfData(true), then one built with XfData(false), so that
// last XF has index 15. This matches the default cellXf_ of 15.
void TXlsWorkbook::BuildNewGlobals() {
  globals_.push_back({kRecBof, BofData(kBofGlobals)});
  std::string d;
  Put16(d, 1200);  // strings are UTF-16
  globals_.push_back({kRecCodePage, d});
  d.clear();
  Put16(d, 0);
  Put16(d, 0);
  Put16(d, 0x3A5C);  // window size in twips
  Put16(d, 0x23BE);
  Put16(d, 0x0038);  // scroll bars and sheet tabs shown
  Put16(d, 0);       // active sheet
  Put16(d, 0);       // first visible tab
  Put16(d, 1);       // selected tabs
  Put16(d, 0x0258);  // tab bar width ratio
  globals_.push_back({kRecWindow1, d});
  d.clear();
  Put16(d, 0);  // dates count from 1900
  globals_.push_back({kRecDateMode, d});
  for (int i = 0; i < 4; ++i) globals_.push_back({kRecFont, FontData()});
  for (int i = 0; i < 15; ++i) globals_.push_back({kRecXf, XfData(true)});
  globals_.push_back({kRecXf, XfData(false)});
  d.clear();
  Put16(d, 0x8000);  // built-in style on format 0
  Put8(d, 0);        // "Normal"
  Put8(d, 0xFF);
  globals_.push_back({kRecStyle, d});
  // BOUNDSHEET records are emitted in front of the record at this index, which here is the EOF.
  boundSheetAt_ = static_cast<int>(globals_.size());
  globals_.push_back({kRecEof, {}});
}

void TXlsWorkbook::AdoptSource() {
  for (const TRecord& rec : source_->Globals()) {
    if (rec.Type == kRecBoundSheet) {
      // BOUNDSHEET records are left out of globals_ because their stream offsets change. Only the
      // position of the first one is kept, so the regenerated records go back there.
      if (boundSheetAt_ < 0) boundSheetAt_ = static_cast<int>(globals_.size());
      continue;
    }
    globals_.push_back(rec);
  }
  // With no BOUNDSHEET in the source, the records go in front of the last global record.
  if (boundSheetAt_ < 0) boundSheetAt_ = static_cast<int>(globals_.size()) - 1;
  for (const TSourceSheet& s : source_->Sheets()) {
    TSheet sheet;
    sheet.Name = s.Name;
    sheet.BoundSheet = s.BoundSheet;
    // Points into the sheet list owned by source_, so the original records of this sheet can be
    // copied at save time.
    sheet.Source = &s;
    sheet.UsedRows = s.UsedRows;
    sheets_.push_back(std::move(sheet));
  }
  // This must run before the SST and EXTSST positions below are recorded, because it may insert an
  // XF record that moves every later index by one.
  ChooseCellFormat();
  for (int i = 0; i < static_cast<int>(globals_.size()); ++i) {
    if (globals_[i].Type == kRecSst && sstAt_ < 0) {
      // Only the first SST and the first EXTSST count. The SST and the CONTINUE records right
      // after it form one table, and sstEndAt_ is its last record.
      sstAt_ = sstEndAt_ = i;
      while (sstEndAt_ + 1 < static_cast<int>(globals_.size()) && globals_[sstEndAt_ + 1].Type == kRecContinue)
        ++sstEndAt_;
    } else if (globals_[i].Type == kRecExtSst && extSstAt_ < 0) {
      extSstAt_ = i;
    }
  }
  if (sstAt_ >= 0) {
    IndexExistingStrings();
  } else {
    // A source without a string table gets a fresh one, as a new workbook does.
    sst_ = std::make_unique<TSstWriter>(true, 0, 0, sstIndex_, scratchFolder_);
  }
}

// Walks the existing shared strings to learn where each one starts (for the
// rebuilt EXTSST index) and checks that the table is whole before new strings
// are added behind it.
void TXlsWorkbook::IndexExistingStrings() {
  // recStart holds each record's offset from the start of the SST, counting 4 header bytes per
  // record. For example, an SST with 100 data bytes followed by one CONTINUE gives {0, 104}.
  std::vector<const std::string*> recs;
  std::vector<uint64_t> recStart;
  uint64_t pos = 0;
  for (int i = sstAt_; i <= sstEndAt_; ++i) {
    recs.push_back(&globals_[i].Data);
    recStart.push_back(pos);
    pos += 4 + globals_[i].Data.size();
  }
  const uint64_t length = pos;
  const std::string& first = *recs[0];
  auto damaged = [this] {
    Refuse("File \"" + source_->Path() + "\" has a damaged shared-string table; it can not be changed safely.");
  };
  // The first record must hold at least the two 32-bit counts: total references, then unique
  // strings.
  if (first.size() < 8) damaged();
  oldSstTotal_ = Get32(first.data());
  const uint32_t count = Get32(first.data() + 4);
  // k is the current record and off is the offset inside its data. Starting at 8 skips the two
  // counts.
  size_t k = 0;
  size_t off = 8;
  // Reads n plain bytes, moving into the next record where one ends.
  auto take = [&](size_t n, char* dest) {
    while (n > 0) {
      if (off == recs[k]->size()) {
        if (++k == recs.size()) damaged();
        off = 0;
      }
      const size_t step = std::min(n, recs[k]->size() - off);
      if (dest) {
        std::copy_n(recs[k]->data() + off, step, dest);
        dest += step;
      }
      off += step;
      n -= step;
    }
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (off == recs[k]->size()) {
      if (++k == recs.size()) damaged();
      off = 0;
    }
    // Records the string's offset from the SST start and its offset inside its own record, both
    // counting the record header. For example, the first string gives 12 and 12.
    sstIndex_.Note(i, recStart[k] + 4 + off, static_cast<uint32_t>(4 + off));
    char header[3];
    // String header: a 16-bit character count and a flags byte. Bit 0x01 means two-byte
    // characters, 0x08 means a 16-bit run count follows, and 0x04 means a 32-bit extension size
    // follows.
    take(3, header);
    size_t units = Get16(header);
    const uint8_t flags = static_cast<uint8_t>(header[2]);
    bool high = flags & 0x01;
    char extra[4];
    uint32_t runs = 0, ext = 0;
    if (flags & 0x08) {
      take(2, extra);
      runs = Get16(extra);
    }
    if (flags & 0x04) {
      take(4, extra);
      ext = Get32(extra);
    }
    // Characters may break across CONTINUE records. Each continued piece starts with its own width
    // byte, so reading resumes at offset 1. A record with no room for even one character is
    // treated as damage, which also stops an endless loop.
    while (units > 0) {
      if (off == recs[k]->size()) {
        if (++k == recs.size() || recs[k]->empty()) damaged();
        high = (*recs[k])[0] & 0x01;  // a continued piece restates its width
        off = 1;
      }
      const size_t width = high ? 2 : 1;
      const size_t fit = std::min(units, (recs[k]->size() - off) / width);
      if (fit == 0) damaged();
      off += fit * width;
      units -= fit;
    }
    // Skips the 4-byte rich-text runs and the extension bytes, which may themselves cross into
    // following records.
    take(static_cast<size_t>(runs) * 4 + ext, nullptr);
  }
  // Passing the existing table's byte length and string count lets new strings be numbered and
  // placed after the old ones.
  sst_ = std::make_unique<TSstWriter>(false, length, count, sstIndex_, scratchFolder_);
}

// New cells use format 15 when it is the plain default cell format, as in
// workbooks Excel and LibreOffice write; otherwise a plain cell format is added
// after the existing ones so no existing index moves.
void TXlsWorkbook::ChooseCellFormat() {
  int lastXf = -1;
  uint16_t count = 0;
  bool plain15 = false;
  for (int i = 0; i < static_cast<int>(globals_.size()); ++i) {
    if (globals_[i].Type != kRecXf) continue;
    const std::string& d = globals_[i].Data;
    // XF number 15 counts as plain when the style bit 0x0004 in the word at offset 4 is clear and
    // the format word at offset 2 is 0.
    if (count == 15 && d.size() >= 6 && (Get16(d.data() + 4) & 0x0004) == 0 && Get16(d.data() + 2) == 0)
      plain15 = true;
    lastXf = i;
    ++count;
  }
  if (plain15) {
    cellXf_ = 15;
    return;
  }
  if (lastXf < 0) Refuse("File \"" + source_->Path() + "\" has no cell formats; it is not a usable Excel workbook.");
  // The new XF takes the next free index. For example, with 21 existing XFs, new cells use 21.
  cellXf_ = count;
  globals_.insert(globals_.begin() + lastXf + 1, TRecord{kRecXf, XfData(false)});
  // The insert shifts BOUNDSHEET's position only when it lands before it.
  if (boundSheetAt_ > lastXf) ++boundSheetAt_;
}

std::vector<TSheetInfo> TXlsWorkbook::Sheets() const {
  std::vector<TSheetInfo> out;
  for (size_t k = 0; k < sheets_.size(); ++k) {
    int64_t used = sheets_[k].UsedRows;
    // For the sheet being written, rows that have not yet been finished into a table still count.
    if (static_cast<int>(k) == current_ && cells_) used = std::max(used, cells_->LastRow() + 1);
    out.push_back({sheets_[k].Name, used});
  }
  return out;
}

// Returns the first match in sheet order, or -1 when none matches.
int TXlsWorkbook::Find(const std::string& name) const {
  for (size_t k = 0; k < sheets_.size(); ++k)
    if (SameSheetName(sheets_[k].Name, name)) return static_cast<int>(k);
  return -1;
}

int TXlsWorkbook::FindOrThrow(const std::string& name) const {
  const int k = Find(name);
  if (k < 0) Refuse("The workbook has no sheet named \"" + name + "\".");
  return k;
}

// except lets a sheet keep a name that matches its own, so a rename that only changes case passes.
void TXlsWorkbook::CheckNewName(const std::string& name, int except) const {
  CheckSheetName(name);
  const int k = Find(name);
  if (k >= 0 && k != except)
    Refuse("The workbook already has a sheet named \"" + sheets_[k].Name + "\"; sheet names must differ by more than case.");
}

// A PROTECT record whose first word is nonzero locks the structure. It reads source_->Path(), so
// callers call it only when a source exists.
void TXlsWorkbook::CheckStructureUnlocked(const std::string& action) const {
  for (const TRecord& rec : globals_) {
    if (rec.Type == kRecProtect && rec.Data.size() >= 2 && Get16(rec.Data.data()) != 0)
      Refuse("Can not " + action + ": the structure of workbook \"" + source_->Path() + "\" is protected.");
  }
}

// Sheets without original records (new, or replaced in this run) always accept rows.
void TXlsWorkbook::CheckWritable(const TSheet& sheet) const {
  if (!sheet.Source) return;
  if (sheet.Source->Kind != kBofWorksheet)
    Refuse("Sheet \"" + sheet.Name + "\" is not a worksheet (it is a chart or macro sheet); rows can not be written into it.");
  if (sheet.Source->Protected)
    Refuse("Sheet \"" + sheet.Name + "\" is protected; rows can not be written into it.");
}

// Sheets are referred to by position in the globals: the self-reference
// SUPBOOK counts them, EXTERNSHEET ranges and sheet-level names hold
// positions, TABID lists one id per sheet and WINDOW1 names the active tab.
// Inserting (delta +1) or deleting (delta -1) a sheet at `pos` moves them.
void TXlsWorkbook::ShiftSheetRefs(int pos, int delta) {
  // newCount is the number of sheets after the change.
  const int newCount = static_cast<int>(sheets_.size()) + delta;
  int selfBook = -1;
  int books = 0;
  for (TRecord& rec : globals_) {
    if (rec.Type != kRecSupBook) continue;
    // The SUPBOOK whose word at offset 2 is 0x0401 refers to this workbook; its first word is the
    // sheet count. selfBook is its index among SUPBOOKs, which is what XTI entries name.
    if (rec.Data.size() >= 4 && Get16(rec.Data.data() + 2) == 0x0401) {
      selfBook = books;
      Set16(rec.Data.data(), static_cast<uint32_t>(newCount));
    }
    ++books;
  }
  // Example: inserting at 2 keeps 1 and makes 2 become 3. Deleting at 2 makes 3 become 2.
  // References to the deleted sheet itself are refused earlier by DeleteSheet.
  auto moved = [&](uint32_t itab) -> uint32_t {
    if (itab >= 0xFFFE) return itab;  // special values: deleted or workbook-level
    if (delta > 0 && static_cast<int>(itab) >= pos) return itab + 1;
    if (delta < 0 && static_cast<int>(itab) > pos) return itab - 1;
    return itab;
  };
  for (size_t i = 0; i < globals_.size(); ++i) {
    TRecord& rec = globals_[i];
    char* d = rec.Data.data();
    switch (rec.Type) {
      case kRecExternSheet: {
        if (rec.Data.size() < 2) break;
        const size_t n = Get16(d);
        // XTI entries are 6 bytes each: book, first sheet, last sheet. The loop stops at the end
        // of the record even if the count claims more.
        for (size_t x = 0; x < n && 2 + x * 6 + 6 <= rec.Data.size(); ++x) {
          char* xti = d + 2 + x * 6;
          if (static_cast<int>(Get16(xti)) != selfBook) continue;
          Set16(xti + 2, moved(Get16(xti + 2)));
          Set16(xti + 4, moved(Get16(xti + 4)));
        }
        break;
      }
      case kRecLbl:
        // The word at offset 8 is a 1-based sheet number, where 0 means workbook-level. It is
        // shifted as 0-based: deleting at 1 turns 3 into 2.
        if (rec.Data.size() >= 10 && Get16(d + 8) != 0) Set16(d + 8, moved(Get16(d + 8) - 1u) + 1u);
        break;
      case kRecTabId: {
        std::vector<uint16_t> ids;
        for (size_t x = 0; x + 1 < rec.Data.size(); x += 2) ids.push_back(Get16(d + x));
        // The new id is one more than the largest id (at least 1) and is inserted at pos. For
        // example, {1,2,3} with pos 1 becomes {1,4,2,3}.
        if (delta > 0) {
          uint16_t next = 1;
          for (uint16_t id : ids) next = std::max<uint16_t>(next, static_cast<uint16_t>(id + 1));
          ids.insert(ids.begin() + std::min<size_t>(pos, ids.size()), next);
        } else if (pos < static_cast<int>(ids.size())) {
          ids.erase(ids.begin() + pos);
        }
        rec.Data.clear();
        for (uint16_t id : ids) Put16(rec.Data, id);
        break;
      }
      case kRecWindow1:
        if (rec.Data.size() >= 14) {
          // Offsets 10 and 12 hold the active tab and the first visible tab. Both are moved with
          // the sheets and kept within the new sheet count.
          for (size_t at : {size_t{10}, size_t{12}}) {
            uint32_t tab = Get16(d + at);
            if (delta > 0 && static_cast<int>(tab) >= pos) ++tab;
            if (delta < 0 && static_cast<int>(tab) > pos) --tab;
            if (static_cast<int>(tab) >= newCount) tab = newCount > 0 ? newCount - 1 : 0;
            Set16(d + at, tab);
          }
        }
        break;
      default:
        break;
    }
  }
}

// All sheets spill into the same cellSpill_. firstRow is nonzero only when appending after
// existing rows.
void TXlsWorkbook::StartCells(int sheet, int64_t firstRow) {
  current_ = sheet;
  cells_ = std::make_unique<TCellTableWriter>(cellSpill_, firstRow, cellXf_);
}

// Every check runs before ShiftSheetRefs, so a refusal leaves the globals unchanged.
void TXlsWorkbook::BeginNewSheet(const std::string& name, const std::string& beforeName) {
  EndSheet();
  CheckNewName(name, -1);
  if (source_) CheckStructureUnlocked("add sheet \"" + name + "\"");
  // The default is to add at the end. With beforeName, the new sheet takes that sheet's position
  // and pushes it right.
  int pos = static_cast<int>(sheets_.size());
  if (!beforeName.empty()) pos = FindOrThrow(beforeName);
  // ShiftSheetRefs rewrites only the EXTERNSHEET record itself, so entries running on into a
  // CONTINUE could not be renumbered.
  for (size_t i = 0; i + 1 < globals_.size(); ++i)
    if (globals_[i].Type == kRecExternSheet && globals_[i + 1].Type == kRecContinue)
      Refuse("Can not add sheet \"" + name + "\": the workbook's formula references are too many to renumber.");
  ShiftSheetRefs(pos, +1);
  TSheet sheet;
  sheet.Name = name;
  sheets_.insert(sheets_.begin() + pos, std::move(sheet));
  StartCells(pos, 0);
}

void TXlsWorkbook::BeginReplaceSheet(const std::string& name) {
  EndSheet();
  const int k = FindOrThrow(name);
  TSheet& sheet = sheets_[k];
  CheckWritable(sheet);
  // Dropping Source discards the original records and the tables from earlier in the run.
  // BoundSheet is kept, so visibility carries over to the new content.
  sheet.Source = nullptr;
  sheet.Cells.clear();
  sheet.UsedRows = 0;
  StartCells(k, 0);
}

int64_t TXlsWorkbook::BeginAppendSheet(const std::string& name) {
  EndSheet();
  const int k = FindOrThrow(name);
  TSheet& sheet = sheets_[k];
  CheckWritable(sheet);
  // Appending copies the original up to INDEX and then up to DIMENSIONS, so it needs DIMENSIONS to
  // exist and any INDEX to come before it.
  if (sheet.Source && (sheet.Source->DimensionsAt < 0 || sheet.Source->IndexAt > sheet.Source->DimensionsAt))
    Refuse("Sheet \"" + sheet.Name + "\" has an unusual layout; rows can not be appended to it safely.");
  // New rows start right after the used rows, and the caller is told where.
  StartCells(k, sheet.UsedRows);
  return sheet.UsedRows;
}

void TXlsWorkbook::DeleteSheet(const std::string& name) {
  EndSheet();
  const int k = FindOrThrow(name);
  if (source_) CheckStructureUnlocked("delete sheet \"" + name + "\"");
  int selfBook = -1;
  int books = 0;
  for (const TRecord& rec : globals_) {
    if (rec.Type != kRecSupBook) continue;
    if (rec.Data.size() >= 4 && Get16(rec.Data.data() + 2) == 0x0401) selfBook = books;
    ++books;
  }
  // All references are checked before anything changes, so a refusal leaves the workbook as it
  // was.
  const std::string refused = "Can not delete sheet \"" + sheets_[k].Name + "\": ";
  for (size_t i = 0; i < globals_.size(); ++i) {
    const TRecord& rec = globals_[i];
    const char* d = rec.Data.data();
    if (rec.Type == kRecExternSheet && rec.Data.size() >= 2) {
      if (i + 1 < globals_.size() && globals_[i + 1].Type == kRecContinue)
        Refuse(refused + "the workbook's formula references are too many to renumber.");
      for (size_t x = 0; x < Get16(d) && 2 + x * 6 + 6 <= rec.Data.size(); ++x) {
        const char* xti = d + 2 + x * 6;
        // An XTI of this workbook whose first..last sheet range covers k blocks the delete; values
        // 0xFFFE and up are not sheet numbers.
        if (static_cast<int>(Get16(xti)) == selfBook && Get16(xti + 2) < 0xFFFE &&
            Get16(xti + 2) <= k && k <= Get16(xti + 4))
          Refuse(refused + "formulas or charts of the workbook refer to it.");
      }
    }
    // A name local to this sheet stores k + 1 (1-based).
    if (rec.Type == kRecLbl && rec.Data.size() >= 10 && Get16(d + 8) == k + 1)
      Refuse(refused + "the workbook has names defined on it.");
  }
  ShiftSheetRefs(k, -1);
  sheets_.erase(sheets_.begin() + k);
}

void TXlsWorkbook::RenameSheet(const std::string& from, const std::string& to) {
  EndSheet();
  const int k = FindOrThrow(from);
  CheckNewName(to, k);
  if (source_) CheckStructureUnlocked("rename sheet \"" + from + "\"");
  sheets_[k].Name = to;
  // Renamed makes BoundSheetData build a new BOUNDSHEET instead of reusing the original bytes.
  sheets_[k].Renamed = true;
}

void TXlsWorkbook::WriteText(int col, std::string_view utf8) {
  if (!cells_) throw EWorkbookError("No sheet is being written.");
  // Text goes into the shared-string table, and the cell stores the index it returns.
  cells_->Text(col, sst_->Add(utf8));
}

void TXlsWorkbook::WriteNumber(int col, double value) {
  if (!cells_) throw EWorkbookError("No sheet is being written.");
  if (!std::isfinite(value)) {
    // A cell can not hold infinity or NaN; keep the value readable as text.
    WriteText(col, std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF"));
    return;
  }
  cells_->Number(col, value);
}

void TXlsWorkbook::EndRow() {
  if (!cells_) throw EWorkbookError("No sheet is being written.");
  cells_->EndRow();
}

// Calling this with no open sheet does nothing. A table with no rows (LastRow < 0) is dropped, but
// the sheet keeps its place.
void TXlsWorkbook::EndSheet() {
  if (!cells_) return;
  TCellTable table = cells_->Finish();
  TSheet& sheet = sheets_[current_];
  if (table.LastRow >= 0) {
    sheet.UsedRows = std::max(sheet.UsedRows, table.LastRow + 1);
    sheet.Cells.push_back(std::move(table));
  }
  cells_.reset();
  current_ = -1;
}

}  // namespace rowspill::xls

namespace rowspill {

// An empty existingPath creates a new workbook; otherwise the file at existingPath is edited.
std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& existingPath, const std::string& outputPath) {
  return std::make_unique<xls::TXlsWorkbook>(existingPath, outputPath);
}

}  // namespace rowspill
