// Assembly of the workbook stream and the compound file around it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "writers/formats/excel/xls/XlsWorkbook.h"
#include "writers/formats/excel/xls/GsfApi.h"

namespace rowspill::xls {

namespace {
// Throws the message as EWorkbookError; [[noreturn]] lets checks end in it.
[[noreturn]] void Refuse(const std::string& text) { throw EWorkbookError(text); }
}  // namespace

// Where the assembled workbook stream goes: counted only, to learn sizes and
// positions before anything is written, or written to a compound-file stream.
class TStreamOut {
 public:
  // out null: counting only. `path` names the file in error messages.
  TStreamOut(GsfOutput* out, const TXlsSource* source, std::string path = {})
      : out_(out), source_(source), path_(std::move(path)) {}
  // Counting and writing go through the same Emit* code, so both passes produce identical
  // positions.
  bool Counting() const { return out_ == nullptr; }
  uint64_t Pos() const { return pos_; }
  // pos_ advances in both modes, so Pos() during writing matches what the counting pass measured.
  void Bytes(std::string_view bytes) {
    if (out_ && !bytes.empty() &&
        !Gsf().gsf_output_write(out_, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())))
      Failed();
    pos_ += bytes.size();
  }
  // A BIFF record is a 16-bit type, a 16-bit data length, then the data. The length is stored in
  // only 16 bits.
  void Record(uint16_t type, std::string_view data) {
    std::string header;
    Put16(header, type);
    Put16(header, static_cast<uint32_t>(data.size()));
    Bytes(header);
    Bytes(data);
  }
  // When counting, the spill is not read and only its length is added. When writing, its pieces
  // stream through Bytes.
  void Spill(TSpillFile& spill, uint64_t offset, uint64_t length) {
    if (Counting()) {
      pos_ += length;
      return;
    }
    spill.Read(offset, length, [this](std::string_view piece) { Bytes(piece); });
  }
  // Same as Spill, but for byte ranges of the original workbook stream.
  void Source(uint64_t offset, uint64_t length) {
    if (Counting()) {
      pos_ += length;
      return;
    }
    source_->Read(offset, length, [this](std::string_view piece) { Bytes(piece); });
  }

 private:
  [[noreturn]] void Failed() {
    const GError* err = Gsf().gsf_output_error(out_);
    throw EWorkbookError("Could not write \"" + path_ + "\": " + (err && err->message ? err->message : "write failed"));
  }
  GsfOutput* out_;
  const TXlsSource* source_;
  std::string path_;
  uint64_t pos_ = 0;
};

// Without a rename, the original BOUNDSHEET is reused with its stream offset (the first 4 bytes)
// patched. A sheet whose original content was replaced gets byte 5, the sheet type, cleared to
// worksheet.
std::string TXlsWorkbook::BoundSheetData(size_t k, uint64_t start) const {
  const TSheet& sheet = sheets_[k];
  std::string d;
  if (!sheet.BoundSheet.empty() && !sheet.Renamed) {
    d = sheet.BoundSheet;
    Set32(d.data(), static_cast<uint32_t>(start));
    if (!sheet.Source) d[5] = 0;  // replaced by a worksheet
    return d;
  }
  // A fresh record: offset, visibility from the original (byte 4), and type from the original only
  // while its records are kept. A brand-new sheet gets 0 for both.
  Put32(d, static_cast<uint32_t>(start));
  Put8(d, sheet.BoundSheet.size() > 4 ? static_cast<uint8_t>(sheet.BoundSheet[4]) : 0);  // visibility
  Put8(d, sheet.Source && sheet.BoundSheet.size() > 5 ? static_cast<uint8_t>(sheet.BoundSheet[5]) : 0);
  PutShortString(d, sheet.Name);
  return d;
}

// Old strings are copied as they were, new strings go right after the last old piece, and EXTSST
// is rebuilt there. Offsets in the rebuilt EXTSST are relative to sstStart.
void TXlsWorkbook::EmitGlobals(TStreamOut& out, const std::vector<uint64_t>& starts) {
  uint64_t sstStart = 0;
  auto extSst = [&] { out.Record(kRecExtSst, sstIndex_.ExtSstData(sstStart)); };
  for (int i = 0; i < static_cast<int>(globals_.size()); ++i) {
    const TRecord& rec = globals_[i];
    // All BOUNDSHEETs go in front of the record at boundSheetAt_, in sheet order, each with its
    // sheet's stream start.
    if (i == boundSheetAt_)
      for (size_t k = 0; k < sheets_.size(); ++k) out.Record(kRecBoundSheet, BoundSheetData(k, starts[k]));
    if (i == extSstAt_) continue;  // rebuilt behind the strings
    if (i == sstAt_) {
      sstStart = out.Pos();
      std::string head = rec.Data;
      // The header keeps the old bytes but gets new counts: total references as old plus new, and
      // the unique count from the writer.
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
    // This also runs when the SST has no CONTINUE, since sstEndAt_ then equals sstAt_.
    if (i == sstEndAt_) {
      out.Spill(sst_->Spill(), 0, sst_->Spill().Size());
      extSst();
    }
  }
}

// Tables go out in the order they were written.
void TXlsWorkbook::EmitTables(TStreamOut& out, const TSheet& sheet) {
  for (const TCellTable& t : sheet.Cells) out.Spill(cellSpill_, t.SpillOffset, t.Length);
}

// Layout: BOF (20 bytes), INDEX (4+16+4 per DBCELL), DEFCOLWIDTH (6), DIMENSIONS (18), then the
// tables. For example, with start 1000 and 3 DBCELLs, INDEX is 32 bytes, DEFCOLWIDTH sits at 1052,
// and the tables start at 1076.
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
  // DBCELL entries are capped so INDEX fits in one record; once the cap is reached, later blocks
  // get no entry.
  blocks = std::min<size_t>(blocks, (kMaxRecordData - 16) / 4);
  const uint64_t indexSize = 4 + 16 + 4 * blocks;
  const uint64_t defColWidthAt = start + 20 + indexSize;
  const uint64_t tablesAt = defColWidthAt + 6 + 18;

  out.Record(kRecBof, BofData(kBofWorksheet));
  std::string d;
  Put32(d, 0);
  // INDEX and DIMENSIONS store last row + 1. An empty sheet writes zeros.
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
  // The active tab comes from WINDOW1 offset 10, which ShiftSheetRefs keeps current.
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

// The original substream is copied in pieces: up to INDEX, then a rewritten INDEX, up to
// DIMENSIONS, then a rewritten DIMENSIONS, up to CellTableEnd, then the new tables, then the rest.
// Sheets reach here with cells only through BeginAppendSheet, which checked that INDEX precedes
// DIMENSIONS.
void TXlsWorkbook::EmitSourceSheet(TStreamOut& out, const TSheet& sheet, uint64_t start) {
  const TSourceSheet& src = *sheet.Source;
  std::vector<uint32_t> newDbCells;  // positions of appended DBCELLs from the insertion point
  int64_t firstRow = -1, lastRow = -1;
  int firstCol = -1, lastCol = -1;
  uint64_t inserted = 0;
  for (const TCellTable& t : sheet.Cells) {
    // These offsets are relative to where the new tables are inserted.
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
      // room caps new entries so INDEX still fits in one record.
      const size_t room = (kMaxRecordData - index.size()) / 4;
      if (newDbCells.size() > room) newDbCells.resize(room);  // the index only speeds lookups up
      growth = 4 * newDbCells.size();
      // Every offset after INDEX moves by the sheet's new start plus the INDEX growth. For
      // example, with the old start at 5000, the new start at 7000 and growth 8, an old DBCELL at
      // 6000 becomes 8008.
      const int64_t shift = static_cast<int64_t>(start + growth) - static_cast<int64_t>(src.Start);
      auto moved = [&](const char* p) { return static_cast<uint32_t>(static_cast<int64_t>(Get32(p)) + shift); };
      // A zero at offset 12 is left as zero.
      if (Get32(index.data() + 12) != 0) Set32(index.data() + 12, moved(index.data() + 12));
      for (size_t x = 16; x + 4 <= index.size(); x += 4) Set32(index.data() + x, moved(index.data() + x));
      // Row bounds widen to include the new rows. oldMac 0 means the sheet had no rows, so
      // firstRow is used directly.
      if (firstRow >= 0) {
        const uint32_t oldMic = Get32(index.data() + 4), oldMac = Get32(index.data() + 8);
        Set32(index.data() + 4, oldMac == 0 ? static_cast<uint32_t>(firstRow)
                                            : std::min<uint32_t>(oldMic, static_cast<uint32_t>(firstRow)));
        Set32(index.data() + 8, std::max<uint32_t>(oldMac, static_cast<uint32_t>(lastRow + 1)));
      }
      // New tables sit where the original cell table ended, moved by the INDEX growth. DIMENSIONS
      // keeps its length, so nothing else moves.
      const uint64_t insertAt = start + growth + static_cast<uint64_t>(src.CellTableEnd);
      for (uint32_t db : newDbCells) Put32(index, static_cast<uint32_t>(insertAt + db));
    }
    out.Record(kRecIndex, index);
  }
  // With no new rows, only the INDEX offsets change.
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
    // A zero row or column end means the original range was empty, so the new range replaces it
    // instead of merging.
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

// saved_ is set before writing, so a failed save can not be retried on this object.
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
    // Sheet offsets are stored in 32 bits, so the stream must stay within 0xFFFFFFFF bytes.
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
  const GError* err = Gsf().gsf_output_error(out);
  throw EWorkbookError("Could not write \"" + path + "\": " + (err && err->message ? err->message : "write failed"));
}

// Copies a stream or a whole storage of the original compound file.
void CopyEntry(GsfInput* in, GsfOutfile* parent, const char* name, const std::string& path) {
  // An entry counts as a storage when it is an infile with a non-negative child count. Storages
  // are copied recursively, with the class id kept for OLE storages.
  const bool storage = GsfIsA(in, Gsf().gsf_infile_get_type()) && Gsf().gsf_infile_num_children(reinterpret_cast<GsfInfile*>(in)) >= 0;
  GsfOutput* out = Gsf().gsf_outfile_new_child(parent, name, storage);
  if (!out) throw EWorkbookError("Could not write \"" + path + "\": can not add \"" + name + "\".");
  if (storage) {
    guint8 clsid[16];
    if (GsfIsA(in, Gsf().gsf_infile_msole_get_type()) && Gsf().gsf_infile_msole_get_class_id(reinterpret_cast<GsfInfileMSOle*>(in), clsid))
      Gsf().gsf_outfile_msole_set_class_id(reinterpret_cast<GsfOutfileMSOle*>(out), clsid);
    GsfInfile* dir = reinterpret_cast<GsfInfile*>(in);
    for (int i = 0; i < Gsf().gsf_infile_num_children(dir); ++i) {
      GsfInput* child = Gsf().gsf_infile_child_by_index(dir, i);
      if (!child) throw EWorkbookError("Could not read part \"" + std::string(name) + "\" of the workbook.");
      CopyEntry(child, reinterpret_cast<GsfOutfile*>(out), Gsf().gsf_infile_name_by_index(dir, i), path);
      Gsf().g_object_unref(child);
    }
  } else {
    CheckOutput(out, Gsf().gsf_input_copy(in, out), path);
  }
  CheckOutput(out, Gsf().gsf_output_close(out), path);
  Gsf().g_object_unref(out);
}

// Unreferences a GObject when the scope ends.
struct TUnref {
  void operator()(void* p) const { Gsf().g_object_unref(p); }
};

}  // namespace

// With a source, its top-level entries are copied in their original order, and the workbook stream
// is written in place of the original under the same name. A new workbook gets a single "Workbook"
// stream.
void TXlsWorkbook::WriteCompoundFile(const std::string& path, const std::vector<uint64_t>& starts, uint64_t total) {
  GError* err = nullptr;
  std::unique_ptr<GsfOutput, TUnref> sink(Gsf().gsf_output_stdio_new(path.c_str(), &err));
  if (!sink) {
    std::string text = err && err->message ? err->message : "can not create the file";
    if (err) Gsf().g_error_free(err);
    throw EWorkbookError("Could not write \"" + path + "\": " + text);
  }
  std::unique_ptr<GsfOutfile, TUnref> root(Gsf().gsf_outfile_msole_new(sink.get()));
  if (source_) {
    guint8 clsid[16];
    if (Gsf().gsf_infile_msole_get_class_id(reinterpret_cast<GsfInfileMSOle*>(source_->Root()), clsid))
      Gsf().gsf_outfile_msole_set_class_id(reinterpret_cast<GsfOutfileMSOle*>(root.get()), clsid);
  }
  auto writeWorkbook = [&](const char* name) {
    std::unique_ptr<GsfOutput, TUnref> stream(Gsf().gsf_outfile_new_child(root.get(), name, FALSE));
    TStreamOut out(stream.get(), source_.get(), path);
    EmitGlobals(out, starts);
    for (size_t k = 0; k < sheets_.size(); ++k) {
      // The writing pass must land each sheet exactly where the counting pass put it; otherwise
      // the stored offsets would point to the wrong place.
      if (out.Pos() != starts[k]) throw EWorkbookError("Internal error: sheet position mismatch while saving the workbook.");
      EmitSheet(out, k, starts[k]);
    }
    if (out.Pos() != total) throw EWorkbookError("Internal error: workbook size mismatch while saving.");
    CheckOutput(stream.get(), Gsf().gsf_output_close(stream.get()), path);
  };
  if (source_) {
    GsfInfile* in = source_->Root();
    for (int i = 0; i < Gsf().gsf_infile_num_children(in); ++i) {
      const char* name = Gsf().gsf_infile_name_by_index(in, i);
      if (name && source_->StreamName() == name) {
        writeWorkbook(name);
        continue;
      }
      std::unique_ptr<GsfInput, TUnref> child(Gsf().gsf_infile_child_by_index(in, i));
      if (!child) throw EWorkbookError("Could not read part \"" + std::string(name ? name : "") + "\" of the workbook.");
      CopyEntry(child.get(), root.get(), name, path);
    }
  } else {
    writeWorkbook("Workbook");
  }
  // Closing the root writes the compound file's directory.
  CheckOutput(reinterpret_cast<GsfOutput*>(root.get()), Gsf().gsf_output_close(reinterpret_cast<GsfOutput*>(root.get())), path);
  // Closing the compound file closes the file under it too.
  if (!Gsf().gsf_output_is_closed(sink.get())) CheckOutput(sink.get(), Gsf().gsf_output_close(sink.get()), path);
}

}  // namespace rowspill::xls
