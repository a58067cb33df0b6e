#include "writers/formats/excel/xls/XlsWorkbook.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "writers/formats/excel/Workbook.h"

namespace rowspill::xls {

namespace {

std::string Bof(uint16_t kind) {
  std::string d;
  Put16(d, 0x0600);  // BIFF8
  Put16(d, kind);
  Put16(d, 0x0DBB);  // build and year of the writing application
  Put16(d, 0x07CC);
  Put32(d, 0);
  Put32(d, 0x00000006);  // lowest BIFF version that can read the file
  return d;
}

std::string Font() {
  std::string d;
  Put16(d, 200);     // 10 points, in twentieths
  Put16(d, 0);       // no italic or strike-out
  Put16(d, 0x7FFF);  // automatic colour
  Put16(d, 400);     // normal weight
  Put16(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  PutShortString(d, "Arial");
  return d;
}

// Style formats 0-14 and the default cell format 15, as every workbook has them.
std::string Xf(bool style) {
  std::string d;
  Put16(d, 0);                         // font
  Put16(d, 0);                         // number format: General
  Put16(d, style ? 0xFFF5 : 0x0001);   // locked; style formats have no parent
  Put16(d, 0x0020);                    // bottom aligned
  Put16(d, style ? 0xF400 : 0x0000);
  Put32(d, 0);
  Put32(d, 0);
  Put16(d, 0x20C0);                    // automatic pattern colours
  return d;
}

[[noreturn]] void Refuse(const std::string& text) { throw EWorkbookError(text); }

}  // namespace

// Where the assembled workbook stream goes: counted only, to learn sizes and
// positions before anything is written, or written to a compound-file stream.
class TStreamOut {
 public:
  TStreamOut(GsfOutput* out, const TXlsSource* source) : out_(out), source_(source) {}
  bool Counting() const { return out_ == nullptr; }
  uint64_t Pos() const { return pos_; }
  void Bytes(std::string_view bytes) {
    if (out_ && !bytes.empty() &&
        !gsf_output_write(out_, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())))
      Failed();
    pos_ += bytes.size();
  }
  void Record(uint16_t type, std::string_view data) {
    std::string header;
    Put16(header, type);
    Put16(header, static_cast<uint32_t>(data.size()));
    Bytes(header);
    Bytes(data);
  }
  void Spill(TSpillFile& spill, uint64_t offset, uint64_t length) {
    if (Counting()) {
      pos_ += length;
      return;
    }
    spill.Read(offset, length, [this](std::string_view piece) { Bytes(piece); });
  }
  void Source(uint64_t offset, uint64_t length) {
    if (Counting()) {
      pos_ += length;
      return;
    }
    source_->Read(offset, length, [this](std::string_view piece) { Bytes(piece); });
  }

 private:
  [[noreturn]] void Failed() {
    const GError* err = gsf_output_error(out_);
    throw EWorkbookError(std::string("Could not write the workbook: ") +
                      (err && err->message ? err->message : "write failed"));
  }
  GsfOutput* out_;
  const TXlsSource* source_;
  uint64_t pos_ = 0;
};

namespace {
std::string FolderOf(const std::string& path) {
  if (path.empty()) return {};
  const auto parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}
}  // namespace

TXlsWorkbook::TXlsWorkbook(const std::string& existingPath, const std::string& outputPath)
    : outputPath_(outputPath), scratchFolder_(FolderOf(outputPath)), cellSpill_(scratchFolder_) {
  if (existingPath.empty()) {
    BuildNewGlobals();
    sst_ = std::make_unique<TSstWriter>(true, 0, 0, sstIndex_, scratchFolder_);
    return;
  }
  source_ = std::make_unique<TXlsSource>(existingPath);
  AdoptSource();
}

TXlsWorkbook::~TXlsWorkbook() = default;

void TXlsWorkbook::BuildNewGlobals() {
  globals_.push_back({kRecBof, Bof(kBofGlobals)});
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
  for (int i = 0; i < 4; ++i) globals_.push_back({kRecFont, Font()});
  for (int i = 0; i < 15; ++i) globals_.push_back({kRecXf, Xf(true)});
  globals_.push_back({kRecXf, Xf(false)});
  d.clear();
  Put16(d, 0x8000);  // built-in style on format 0
  Put8(d, 0);        // "Normal"
  Put8(d, 0xFF);
  globals_.push_back({kRecStyle, d});
  boundSheetAt_ = static_cast<int>(globals_.size());
  globals_.push_back({kRecEof, {}});
}

void TXlsWorkbook::AdoptSource() {
  for (const TRecord& rec : source_->Globals()) {
    if (rec.Type == kRecBoundSheet) {
      if (boundSheetAt_ < 0) boundSheetAt_ = static_cast<int>(globals_.size());
      continue;
    }
    globals_.push_back(rec);
  }
  if (boundSheetAt_ < 0) boundSheetAt_ = static_cast<int>(globals_.size()) - 1;
  for (const TSourceSheet& s : source_->Sheets()) {
    TSheet sheet;
    sheet.Name = s.Name;
    sheet.BoundSheet = s.BoundSheet;
    sheet.Source = &s;
    sheet.UsedRows = s.UsedRows;
    sheets_.push_back(std::move(sheet));
  }
  ChooseCellFormat();
  for (int i = 0; i < static_cast<int>(globals_.size()); ++i) {
    if (globals_[i].Type == kRecSst && sstAt_ < 0) {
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
    sst_ = std::make_unique<TSstWriter>(true, 0, 0, sstIndex_, scratchFolder_);
  }
}

// Walks the existing shared strings to learn where each one starts (for the
// rebuilt EXTSST index) and checks that the table is whole before new strings
// are added behind it.
void TXlsWorkbook::IndexExistingStrings() {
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
  if (first.size() < 8) damaged();
  oldSstTotal_ = Get32(first.data());
  const uint32_t count = Get32(first.data() + 4);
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
    sstIndex_.Note(i, recStart[k] + 4 + off, static_cast<uint32_t>(4 + off));
    char header[3];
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
    while (units > 0) {
      if (off == recs[k]->size()) {
        if (++k == recs.size()) damaged();
        high = (*recs[k])[0] & 0x01;  // a continued piece restates its width
        off = 1;
      }
      const size_t width = high ? 2 : 1;
      const size_t fit = std::min(units, (recs[k]->size() - off) / width);
      if (fit == 0) damaged();
      off += fit * width;
      units -= fit;
    }
    take(static_cast<size_t>(runs) * 4 + ext, nullptr);
  }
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
  cellXf_ = count;
  globals_.insert(globals_.begin() + lastXf + 1, TRecord{kRecXf, Xf(false)});
  if (boundSheetAt_ > lastXf) ++boundSheetAt_;
}

std::vector<TSheetInfo> TXlsWorkbook::Sheets() const {
  std::vector<TSheetInfo> out;
  for (size_t k = 0; k < sheets_.size(); ++k) {
    int64_t used = sheets_[k].UsedRows;
    if (static_cast<int>(k) == current_ && cells_) used = std::max(used, cells_->LastRow() + 1);
    out.push_back({sheets_[k].Name, used});
  }
  return out;
}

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

void TXlsWorkbook::CheckNewName(const std::string& name, int except) const {
  CheckSheetName(name);
  const int k = Find(name);
  if (k >= 0 && k != except)
    Refuse("The workbook already has a sheet named \"" + sheets_[k].Name + "\"; sheet names must differ by more than case.");
}

void TXlsWorkbook::CheckStructureUnlocked(const std::string& action) const {
  for (const TRecord& rec : globals_) {
    if (rec.Type == kRecProtect && rec.Data.size() >= 2 && Get16(rec.Data.data()) != 0)
      Refuse("Can not " + action + ": the structure of workbook \"" + source_->Path() + "\" is protected.");
  }
}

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
  const int newCount = static_cast<int>(sheets_.size()) + delta;
  int selfBook = -1;
  int books = 0;
  for (TRecord& rec : globals_) {
    if (rec.Type != kRecSupBook) continue;
    if (rec.Data.size() >= 4 && Get16(rec.Data.data() + 2) == 0x0401) {
      selfBook = books;
      Set16(rec.Data.data(), static_cast<uint32_t>(newCount));
    }
    ++books;
  }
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
        for (size_t x = 0; x < n && 2 + x * 6 + 6 <= rec.Data.size(); ++x) {
          char* xti = d + 2 + x * 6;
          if (static_cast<int>(Get16(xti)) != selfBook) continue;
          Set16(xti + 2, moved(Get16(xti + 2)));
          Set16(xti + 4, moved(Get16(xti + 4)));
        }
        break;
      }
      case kRecLbl:
        if (rec.Data.size() >= 10 && Get16(d + 8) != 0) Set16(d + 8, moved(Get16(d + 8) - 1u) + 1u);
        break;
      case kRecTabId: {
        std::vector<uint16_t> ids;
        for (size_t x = 0; x + 1 < rec.Data.size(); x += 2) ids.push_back(Get16(d + x));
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

void TXlsWorkbook::StartCells(int sheet, int64_t firstRow) {
  current_ = sheet;
  cells_ = std::make_unique<TCellTableWriter>(cellSpill_, firstRow, cellXf_);
}

void TXlsWorkbook::BeginNewSheet(const std::string& name, const std::string& beforeName) {
  EndSheet();
  CheckNewName(name, -1);
  if (source_) CheckStructureUnlocked("add sheet \"" + name + "\"");
  int pos = static_cast<int>(sheets_.size());
  if (!beforeName.empty()) pos = FindOrThrow(beforeName);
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
  if (sheet.Source && (sheet.Source->DimensionsAt < 0 || sheet.Source->IndexAt > sheet.Source->DimensionsAt))
    Refuse("Sheet \"" + sheet.Name + "\" has an unusual layout; rows can not be appended to it safely.");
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
  const std::string refused = "Can not delete sheet \"" + sheets_[k].Name + "\": ";
  for (size_t i = 0; i < globals_.size(); ++i) {
    const TRecord& rec = globals_[i];
    const char* d = rec.Data.data();
    if (rec.Type == kRecExternSheet && rec.Data.size() >= 2) {
      if (i + 1 < globals_.size() && globals_[i + 1].Type == kRecContinue)
        Refuse(refused + "the workbook's formula references are too many to renumber.");
      for (size_t x = 0; x < Get16(d) && 2 + x * 6 + 6 <= rec.Data.size(); ++x) {
        const char* xti = d + 2 + x * 6;
        if (static_cast<int>(Get16(xti)) == selfBook && Get16(xti + 2) < 0xFFFE &&
            Get16(xti + 2) <= k && k <= Get16(xti + 4))
          Refuse(refused + "formulas or charts of the workbook refer to it.");
      }
    }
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
  sheets_[k].Renamed = true;
}

void TXlsWorkbook::WriteText(int col, std::string_view utf8) {
  if (!cells_) throw EWorkbookError("No sheet is being written.");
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

std::string TXlsWorkbook::BoundSheetData(size_t k, uint64_t start) const {
  const TSheet& sheet = sheets_[k];
  std::string d;
  if (!sheet.BoundSheet.empty() && !sheet.Renamed) {
    d = sheet.BoundSheet;
    Set32(d.data(), static_cast<uint32_t>(start));
    if (!sheet.Source) d[5] = 0;  // replaced by a worksheet
    return d;
  }
  Put32(d, static_cast<uint32_t>(start));
  Put8(d, sheet.BoundSheet.size() > 4 ? static_cast<uint8_t>(sheet.BoundSheet[4]) : 0);  // visibility
  Put8(d, sheet.Source && sheet.BoundSheet.size() > 5 ? static_cast<uint8_t>(sheet.BoundSheet[5]) : 0);
  PutShortString(d, sheet.Name);
  return d;
}

void TXlsWorkbook::EmitGlobals(TStreamOut& out, const std::vector<uint64_t>& starts) {
  uint64_t sstStart = 0;
  auto extSst = [&] { out.Record(kRecExtSst, sstIndex_.ExtSstData(sstStart)); };
  for (int i = 0; i < static_cast<int>(globals_.size()); ++i) {
    const TRecord& rec = globals_[i];
    if (i == boundSheetAt_)
      for (size_t k = 0; k < sheets_.size(); ++k) out.Record(kRecBoundSheet, BoundSheetData(k, starts[k]));
    if (i == extSstAt_) continue;  // rebuilt behind the strings
    if (i == sstAt_) {
      sstStart = out.Pos();
      std::string head = rec.Data;
      Set32(head.data(), oldSstTotal_ + sst_->References());
      Set32(head.data() + 4, sst_->Count());
      out.Record(kRecSst, head);
    } else if (rec.Type == kRecEof && sstAt_ < 0) {
      // A fresh table: its first record sits in the spill with blank counts.
      sstStart = out.Pos();
      TSpillFile& spill = sst_->Spill();
      std::string head;
      if (out.Counting()) {
        head.assign(12, '\0');
      } else {
        spill.Read(0, 12, [&](std::string_view piece) { head.append(piece); });
      }
      Set32(head.data() + 4, sst_->References());
      Set32(head.data() + 8, sst_->Count());
      out.Bytes(head);
      out.Spill(spill, 12, spill.Size() - 12);
      extSst();
      out.Record(rec.Type, rec.Data);
    } else {
      out.Record(rec.Type, rec.Data);
    }
    if (i == sstEndAt_) {
      out.Spill(sst_->Spill(), 0, sst_->Spill().Size());
      extSst();
    }
  }
}

void TXlsWorkbook::EmitTables(TStreamOut& out, const TSheet& sheet) {
  for (const TCellTable& t : sheet.Cells) out.Spill(cellSpill_, t.SpillOffset, t.Length);
}

void TXlsWorkbook::EmitNewSheet(TStreamOut& out, size_t k, uint64_t start) {
  const TSheet& sheet = sheets_[k];
  int64_t firstRow = -1, lastRow = -1;
  int firstCol = -1, lastCol = -1;
  size_t blocks = 0;
  for (const TCellTable& t : sheet.Cells) {
    if (firstRow < 0 || t.FirstRow < firstRow) firstRow = t.FirstRow;
    lastRow = std::max(lastRow, t.LastRow);
    if (firstCol < 0 || t.FirstCol < firstCol) firstCol = t.FirstCol;
    lastCol = std::max(lastCol, t.LastCol);
    blocks += t.DbCells.size();
  }
  blocks = std::min<size_t>(blocks, (kMaxRecordData - 16) / 4);
  const uint64_t indexSize = 4 + 16 + 4 * blocks;
  const uint64_t defColWidthAt = start + 20 + indexSize;
  const uint64_t tablesAt = defColWidthAt + 6 + 18;

  out.Record(kRecBof, Bof(kBofWorksheet));
  std::string d;
  Put32(d, 0);
  Put32(d, firstRow < 0 ? 0 : static_cast<uint32_t>(firstRow));
  Put32(d, firstRow < 0 ? 0 : static_cast<uint32_t>(lastRow + 1));
  Put32(d, static_cast<uint32_t>(defColWidthAt));
  uint64_t tableAt = tablesAt;
  for (const TCellTable& t : sheet.Cells) {
    for (uint32_t db : t.DbCells)
      if (d.size() < indexSize - 4) Put32(d, static_cast<uint32_t>(tableAt + db));
    tableAt += t.Length;
  }
  out.Record(kRecIndex, d);
  d.clear();
  Put16(d, 8);
  out.Record(kRecDefColWidth, d);
  d.clear();
  Put32(d, firstRow < 0 ? 0 : static_cast<uint32_t>(firstRow));
  Put32(d, firstRow < 0 ? 0 : static_cast<uint32_t>(lastRow + 1));
  Put16(d, firstCol < 0 ? 0 : static_cast<uint32_t>(firstCol));
  Put16(d, firstCol < 0 ? 0 : static_cast<uint32_t>(lastCol + 1));
  Put16(d, 0);
  out.Record(kRecDimensions, d);
  EmitTables(out, sheet);
  uint32_t activeTab = 0;
  for (const TRecord& rec : globals_)
    if (rec.Type == kRecWindow1 && rec.Data.size() >= 12) {
      activeTab = Get16(rec.Data.data() + 10);
      break;
    }
  d.clear();
  // Grid, headers, zeros, outline symbols and automatic grid colour shown;
  // the active tab is also selected and shown.
  Put16(d, k == activeTab ? 0x06B6 : 0x00B6);
  Put16(d, 0);
  Put16(d, 0);
  Put32(d, 0x40);
  Put16(d, 0);
  Put16(d, 0);
  Put32(d, 0);
  out.Record(kRecWindow2, d);
  out.Record(kRecEof, {});
}

void TXlsWorkbook::EmitSourceSheet(TStreamOut& out, const TSheet& sheet, uint64_t start) {
  const TSourceSheet& src = *sheet.Source;
  std::vector<uint32_t> newDbCells;  // positions of appended DBCELLs from the insertion point
  int64_t firstRow = -1, lastRow = -1;
  int firstCol = -1, lastCol = -1;
  uint64_t inserted = 0;
  for (const TCellTable& t : sheet.Cells) {
    for (uint32_t db : t.DbCells) newDbCells.push_back(static_cast<uint32_t>(inserted + db));
    inserted += t.Length;
    if (firstRow < 0 || t.FirstRow < firstRow) firstRow = t.FirstRow;
    lastRow = std::max(lastRow, t.LastRow);
    if (firstCol < 0 || t.FirstCol < firstCol) firstCol = t.FirstCol;
    lastCol = std::max(lastCol, t.LastCol);
  }
  uint64_t at = 0;  // next byte of the original substream to copy
  uint64_t growth = 0;
  if (src.IndexAt >= 0) {
    out.Source(src.Start, static_cast<uint64_t>(src.IndexAt));
    std::string index = source_->ReadBytes(src.Start + src.IndexAt, 4);
    const uint16_t length = Get16(index.data() + 2);
    index = source_->ReadBytes(src.Start + src.IndexAt + 4, length);
    at = static_cast<uint64_t>(src.IndexAt) + 4 + length;
    if (index.size() >= 16) {
      const size_t room = (kMaxRecordData - index.size()) / 4;
      if (newDbCells.size() > room) newDbCells.resize(room);  // the index only speeds lookups up
      growth = 4 * newDbCells.size();
      const int64_t shift = static_cast<int64_t>(start + growth) - static_cast<int64_t>(src.Start);
      auto moved = [&](const char* p) { return static_cast<uint32_t>(static_cast<int64_t>(Get32(p)) + shift); };
      if (Get32(index.data() + 12) != 0) Set32(index.data() + 12, moved(index.data() + 12));
      for (size_t x = 16; x + 4 <= index.size(); x += 4) Set32(index.data() + x, moved(index.data() + x));
      if (firstRow >= 0) {
        const uint32_t oldMic = Get32(index.data() + 4), oldMac = Get32(index.data() + 8);
        Set32(index.data() + 4, oldMac == 0 ? static_cast<uint32_t>(firstRow)
                                            : std::min<uint32_t>(oldMic, static_cast<uint32_t>(firstRow)));
        Set32(index.data() + 8, std::max<uint32_t>(oldMac, static_cast<uint32_t>(lastRow + 1)));
      }
      const uint64_t insertAt = start + growth + static_cast<uint64_t>(src.CellTableEnd);
      for (uint32_t db : newDbCells) Put32(index, static_cast<uint32_t>(insertAt + db));
    }
    out.Record(kRecIndex, index);
  }
  if (sheet.Cells.empty()) {
    out.Source(src.Start + at, src.Length - at);
    return;
  }
  out.Source(src.Start + at, static_cast<uint64_t>(src.DimensionsAt) - at);
  std::string dims = source_->ReadBytes(src.Start + src.DimensionsAt, 4);
  const uint16_t dimLength = Get16(dims.data() + 2);
  dims = source_->ReadBytes(src.Start + src.DimensionsAt + 4, dimLength);
  if (dims.size() >= 12) {
    const uint32_t oldMic = Get32(dims.data()), oldMac = Get32(dims.data() + 4);
    const uint32_t oldColMic = Get16(dims.data() + 8), oldColMac = Get16(dims.data() + 10);
    const bool empty = oldMac == 0 || oldColMac == 0;
    Set32(dims.data(), empty ? static_cast<uint32_t>(firstRow) : std::min<uint32_t>(oldMic, firstRow));
    Set32(dims.data() + 4, std::max<uint32_t>(oldMac, static_cast<uint32_t>(lastRow + 1)));
    Set16(dims.data() + 8, empty ? static_cast<uint32_t>(firstCol) : std::min<uint32_t>(oldColMic, firstCol));
    Set16(dims.data() + 10, std::max<uint32_t>(oldColMac, static_cast<uint32_t>(lastCol + 1)));
  }
  out.Record(kRecDimensions, dims);
  at = static_cast<uint64_t>(src.DimensionsAt) + 4 + dimLength;
  out.Source(src.Start + at, static_cast<uint64_t>(src.CellTableEnd) - at);
  EmitTables(out, sheet);
  out.Source(src.Start + src.CellTableEnd, src.Length - static_cast<uint64_t>(src.CellTableEnd));
}

void TXlsWorkbook::EmitSheet(TStreamOut& out, size_t k, uint64_t start) {
  if (sheets_[k].Source) {
    EmitSourceSheet(out, sheets_[k], start);
  } else {
    EmitNewSheet(out, k, start);
  }
}

void TXlsWorkbook::Save() {
  if (saved_) throw EWorkbookError("The workbook has been saved already.");
  if (outputPath_.empty()) throw EWorkbookError("The workbook was opened for reading only.");
  const std::string& path = outputPath_;
  EndSheet();
  if (sheets_.empty()) Refuse("A workbook needs at least one sheet.");
  sst_->Finish();
  saved_ = true;
  // Sizes first: no record's size depends on the positions written into it.
  std::vector<uint64_t> starts(sheets_.size(), 0);
  {
    TStreamOut counter(nullptr, source_.get());
    EmitGlobals(counter, starts);
    uint64_t pos = counter.Pos();
    for (size_t k = 0; k < sheets_.size(); ++k) {
      starts[k] = pos;
      TStreamOut sheetCounter(nullptr, source_.get());
      EmitSheet(sheetCounter, k, pos);
      pos += sheetCounter.Pos();
    }
    if (pos > 0xFFFFFFFFull)
      Refuse("The workbook would exceed the 4 GB an .xls file can hold; try Xlsx (Excel 2007) format.");
    try {
      WriteCompoundFile(path, starts, pos);
    } catch (...) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);  // a half-written workbook must not look finished
      throw;
    }
  }
}

namespace {

void CheckOutput(GsfOutput* out, gboolean ok, const std::string& path) {
  if (ok) return;
  const GError* err = gsf_output_error(out);
  throw EWorkbookError("Could not write \"" + path + "\": " + (err && err->message ? err->message : "write failed"));
}

// Copies a stream or a whole storage of the original compound file.
void CopyEntry(GsfInput* in, GsfOutfile* parent, const char* name, const std::string& path) {
  const bool storage = GSF_IS_INFILE(in) && gsf_infile_num_children(GSF_INFILE(in)) >= 0;
  GsfOutput* out = gsf_outfile_new_child(parent, name, storage);
  if (!out) throw EWorkbookError("Could not write \"" + path + "\": can not add \"" + name + "\".");
  if (storage) {
    guint8 clsid[16];
    if (GSF_IS_INFILE_MSOLE(in) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), clsid))
      gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), clsid);
    GsfInfile* dir = GSF_INFILE(in);
    for (int i = 0; i < gsf_infile_num_children(dir); ++i) {
      GsfInput* child = gsf_infile_child_by_index(dir, i);
      if (!child) throw EWorkbookError("Could not read part \"" + std::string(name) + "\" of the workbook.");
      CopyEntry(child, GSF_OUTFILE(out), gsf_infile_name_by_index(dir, i), path);
      g_object_unref(child);
    }
  } else {
    CheckOutput(out, gsf_input_copy(in, out), path);
  }
  CheckOutput(out, gsf_output_close(out), path);
  g_object_unref(out);
}

// Unreferences a GObject when the scope ends.
struct TUnref {
  void operator()(void* p) const { g_object_unref(p); }
};

}  // namespace

void TXlsWorkbook::WriteCompoundFile(const std::string& path, const std::vector<uint64_t>& starts, uint64_t total) {
  GError* err = nullptr;
  std::unique_ptr<GsfOutput, TUnref> sink(gsf_output_stdio_new(path.c_str(), &err));
  if (!sink) {
    std::string text = err && err->message ? err->message : "can not create the file";
    if (err) g_error_free(err);
    throw EWorkbookError("Could not write \"" + path + "\": " + text);
  }
  std::unique_ptr<GsfOutfile, TUnref> root(gsf_outfile_msole_new(sink.get()));
  if (source_) {
    guint8 clsid[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(source_->Root()), clsid))
      gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root.get()), clsid);
  }
  auto writeWorkbook = [&](const char* name) {
    std::unique_ptr<GsfOutput, TUnref> stream(gsf_outfile_new_child(root.get(), name, FALSE));
    TStreamOut out(stream.get(), source_.get());
    EmitGlobals(out, starts);
    for (size_t k = 0; k < sheets_.size(); ++k) {
      if (out.Pos() != starts[k]) throw EWorkbookError("Internal error: sheet position mismatch while saving the workbook.");
      EmitSheet(out, k, starts[k]);
    }
    if (out.Pos() != total) throw EWorkbookError("Internal error: workbook size mismatch while saving.");
    CheckOutput(stream.get(), gsf_output_close(stream.get()), path);
  };
  if (source_) {
    GsfInfile* in = source_->Root();
    for (int i = 0; i < gsf_infile_num_children(in); ++i) {
      const char* name = gsf_infile_name_by_index(in, i);
      if (name && source_->StreamName() == name) {
        writeWorkbook(name);
        continue;
      }
      std::unique_ptr<GsfInput, TUnref> child(gsf_infile_child_by_index(in, i));
      if (!child) throw EWorkbookError("Could not read part \"" + std::string(name ? name : "") + "\" of the workbook.");
      CopyEntry(child.get(), root.get(), name, path);
    }
  } else {
    writeWorkbook("Workbook");
  }
  CheckOutput(GSF_OUTPUT(root.get()), gsf_output_close(GSF_OUTPUT(root.get())), path);
  // Closing the compound file closes the file under it too.
  if (!gsf_output_is_closed(sink.get())) CheckOutput(sink.get(), gsf_output_close(sink.get()), path);
}

}  // namespace rowspill::xls

namespace rowspill {

std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& existingPath, const std::string& outputPath) {
  return std::make_unique<xls::TXlsWorkbook>(existingPath, outputPath);
}

}  // namespace rowspill
