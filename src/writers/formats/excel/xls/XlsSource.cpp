/*
 * Opens an existing .xls compound file through libgsf and finds its Workbook stream. It reads the
 * globals substream into memory, then makes one pass over each sheet's substream to learn its
 * kind, length, protection, last used row, and where INDEX, DIMENSIONS and the end of the cell
 * table lie. TRecordCursor walks the records through a 64 KiB window fetched with ReadBytes.
 * During construction, any std::out_of_range raised by the cursor or by Read becomes a "damaged"
 * EWorkbookError. Sheet bytes are read again only when the writer asks for them through Read.
 */
#include "writers/formats/excel/xls/XlsSource.h"


#include <algorithm>
#include <cstring>
#include <strings.h>

#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/xls/GsfApi.h"
#include "writers/formats/excel/xls/BiffFormat.h"

namespace rowspill::xls {

namespace {

constexpr size_t kChunk = 64 * 1024;

void InitGsf() {
  // The static local's initializer runs once per process, however many sources are opened.
  static const bool done = [] {
    Gsf().gsf_init();
    // A damaged file makes libgsf log assertion failures on stderr before it
    // reports the error we turn into a message; the log adds nothing.
    Gsf().g_log_set_handler("libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  (void)done;
}

std::string TakeError(GError* err) {
  // The message is copied before the GError is freed. A null error, or one without a message,
  // gives "unknown error".
  std::string text = err && err->message ? err->message : "unknown error";
  if (err) Gsf().g_error_free(err);
  return text;
}

bool IsCellRecord(uint16_t type) {
  switch (type) {
    case kRecBlank: case kRecMulBlank: case kRecNumber: case kRecRk: case kRecMulRk:
    case kRecLabelSst: case kRecLabel: case kRecRString: case kRecBoolErr: case kRecFormula:
    case kRecArray: case kRecShrFmla: case kRecTable:
      return true;
    default:
      return false;
  }
}

// Records that make up a sheet's cell table, in which appended rows may follow.
bool IsCellTableRecord(uint16_t type) {
  // ROW, DBCELL, STRING and CONTINUE records count as part of the table, so the records that come
  // between cells do not end it.
  return IsCellRecord(type) || type == kRecRow || type == kRecDbCell || type == kRecString ||
         type == kRecContinue;
}

}  // namespace

// Reads records one after another from a position of the workbook stream,
// through a window of the stream so small records cost no read each.
class TRecordCursor {
 public:
  TRecordCursor(const TXlsSource& source, uint64_t size, uint64_t pos)
      : source_(source), size_(size), pos_(pos) {}
  uint64_t Pos() const { return pos_; }
  // False at the end of the stream; throws for a record cut short.
  bool Next(uint16_t& type, std::string& data) {
    // Reading stops without an error only when fewer than 4 header bytes remain.
    if (pos_ + 4 > size_) return false;
    const char* header = Window(pos_, 4);
    type = Get16(header);
    const uint16_t length = Get16(header + 2);
    // The header's length can be up to 65535. A record running past the stream raises
    // out_of_range, which the constructor reports as a damaged file.
    if (pos_ + 4 + length > size_) throw std::out_of_range("record past the end of the stream");
    data.assign(Window(pos_ + 4, length), length);
    pos_ += 4 + length;
    return true;
  }

 private:
  const char* Window(uint64_t pos, size_t n) {
    // The window is refetched whenever the requested bytes are not wholly inside it. The new
    // window starts at pos and holds at least n bytes, and usually 64 KiB, clipped at the end of
    // the stream.
    if (pos < windowStart_ || pos + n > windowStart_ + window_.size()) {
      windowStart_ = pos;
      // Next has already checked that pos + n fits the stream, so the clip never leaves fewer than
      // n bytes.
      window_ = source_.ReadBytes(pos, std::min<uint64_t>(std::max(n, kChunk), size_ - pos));
    }
    return window_.data() + (pos - windowStart_);
  }

  const TXlsSource& source_;
  uint64_t size_;
  uint64_t pos_;
  uint64_t windowStart_ = 0;
  std::string window_;
};

TXlsSource::TXlsSource(const std::string& path) : path_(path) {
  InitGsf();
  GError* err = nullptr;
  GsfInput* file = Gsf().gsf_input_stdio_new(path.c_str(), &err);
  if (!file) throw EWorkbookError("Can not open \"" + path + "\": " + TakeError(err));
  root_ = Gsf().gsf_infile_msole_new(file, &err);
  // When the file is not a compound file, its first 4 bytes are checked for the ZIP signature, so
  // an .xlsx file gets its own message.
  if (!root_) {
    char head[4] = {};
    Gsf().gsf_input_seek(file, 0, G_SEEK_SET);
    const bool zip = Gsf().gsf_input_size(file) >= 4 && Gsf().gsf_input_read(file, 4, reinterpret_cast<guint8*>(head)) &&
                     std::memcmp(head, "PK\3\4", 4) == 0;
    // The stdio input is released on both the failure and the success path; only root_ and stream_
    // are kept past the constructor.
    Gsf().g_object_unref(file);
    std::string detail = TakeError(err);
    throw EWorkbookError("File \"" + path + "\" is not an Excel 97-2003 workbook (.xls)" +
                        (zip ? std::string(": it looks like an Excel 2007 (.xlsx) workbook.")
                             : ": " + detail));
  }
  Gsf().g_object_unref(file);

  bool oldFormat = false;
  const int children = Gsf().gsf_infile_num_children(root_);
  for (int i = 0; i < children; ++i) {
    const char* name = Gsf().gsf_infile_name_by_index(root_, i);
    if (!name) continue;
    // The name is matched without regard to case, and the stored spelling is kept for the writer.
    if (strcasecmp(name, "Workbook") == 0) {
      streamName_ = name;
      stream_ = Gsf().gsf_infile_child_by_index(root_, i);
    } else if (strcasecmp(name, "Book") == 0) {
      // A "Book" stream matters only when no "Workbook" stream exists; it then yields the Excel
      // 5.0/95 message.
      oldFormat = true;
    }
  }
  if (!stream_) {
    if (oldFormat)
      throw EWorkbookError("File \"" + path +
                          "\" is an Excel 5.0/95 workbook; only Excel 97-2003 workbooks can be changed. "
                          "Save it in Excel 97-2003 format first.");
    throw EWorkbookError("File \"" + path + "\" is not an Excel workbook: it holds no workbook stream.");
  }
  streamSize_ = static_cast<uint64_t>(Gsf().gsf_input_size(stream_));
  // Only std::out_of_range is turned into the "damaged" message; EWorkbookError from the checks
  // passes through unchanged.
  try {
    ReadGlobals();
    for (TSourceSheet& sheet : sheets_) ScanSheet(sheet);
  } catch (const std::out_of_range& e) {
    Damaged(e.what());
  }
}

TXlsSource::~TXlsSource() {
  if (stream_) Gsf().g_object_unref(stream_);
  if (root_) Gsf().g_object_unref(root_);
}

void TXlsSource::Damaged(const std::string& detail) const {
  throw EWorkbookError("File \"" + path_ + "\" is damaged or truncated (" + detail +
                      "); it can not be read as an Excel workbook.");
}

void TXlsSource::Read(uint64_t offset, uint64_t length,
                      const std::function<void(std::string_view)>& sink) const {
  // Ranges are checked against the stream size before any read, so a bad offset from a damaged
  // record is reported rather than read.
  if (offset + length > streamSize_) throw std::out_of_range("read past the end of the stream");
  std::string chunk;
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, kChunk));
    chunk.resize(want);
    // A nonzero result from gsf_input_seek, or a null result from gsf_input_read, is treated as a
    // failed read.
    if (Gsf().gsf_input_seek(stream_, static_cast<gsf_off_t>(offset), G_SEEK_SET) ||
        !Gsf().gsf_input_read(stream_, want, reinterpret_cast<guint8*>(chunk.data())))
      throw std::out_of_range("the workbook stream can not be read at " + std::to_string(offset));
    // The view handed to sink points into chunk and is valid only during that call.
    sink(chunk);
    offset += want;
    length -= want;
  }
}

std::string TXlsSource::ReadBytes(uint64_t offset, uint64_t length) const {
  std::string out;
  out.reserve(length);
  Read(offset, length, [&](std::string_view piece) { out.append(piece); });
  return out;
}

void TXlsSource::ReadGlobals() {
  TRecordCursor cursor(*this, streamSize_, 0);
  uint16_t type = 0;
  std::string data;
  // The BOF data starts with the BIFF version, where 0x0600 means BIFF8, followed by the substream
  // kind, which must be the globals.
  if (!cursor.Next(type, data) || type != kRecBof || data.size() < 4)
    throw EWorkbookError("File \"" + path_ + "\" is not an Excel workbook: its stream does not start a workbook.");
  if (Get16(data.data()) != 0x0600)
    throw EWorkbookError("File \"" + path_ +
                        "\" is an Excel workbook older than Excel 97; only Excel 97-2003 workbooks can be changed.");
  if (Get16(data.data() + 2) != kBofGlobals)
    throw EWorkbookError("File \"" + path_ + "\" is not an Excel workbook: its stream does not start a workbook.");
  // The BOF is kept as well, so Globals() holds every record from this BOF through the EOF.
  globals_.push_back({type, data});
  for (;;) {
    if (!cursor.Next(type, data)) Damaged("the workbook globals have no end");
    // FILEPASS means the records that follow are encrypted, so reading stops here.
    if (type == kRecFilePass)
      throw EWorkbookError("File \"" + path_ +
                          "\" is password-protected; remove the password in Excel before exporting into it.");
    if (type == kRecBoundSheet) {
      // BOUNDSHEET data is a 4-byte stream position, 2 bytes of state and type, a 1-byte name
      // length in characters, and a flags byte whose bit 0 selects 2-byte characters. The name
      // follows from offset 8. For example, a 4-character compressed name needs 12 bytes.
      if (data.size() < 8 || data.size() < 8u + static_cast<uint8_t>(data[6]) * (data[7] & 1 ? 2u : 1u))
        Damaged("a sheet entry is cut short");
      TSourceSheet sheet;
      sheet.BoundSheet = data;
      // Start is the absolute stream position of the sheet's BOF, and ScanSheet begins there.
      sheet.Start = Get32(data.data());
      const size_t units = static_cast<uint8_t>(data[6]);
      const bool high = data[7] & 1;
      sheet.Name = DecodeChars(std::string_view(data).substr(8, units * (high ? 2 : 1)), high);
      sheets_.push_back(std::move(sheet));
    }
    globals_.push_back({type, data});
    if (type == kRecEof) break;
  }
}

void TXlsSource::ScanSheet(TSourceSheet& sheet) {
  TRecordCursor cursor(*this, streamSize_, sheet.Start);
  uint16_t type = 0;
  std::string data;
  if (!cursor.Next(type, data) || type != kRecBof || data.size() < 4)
    Damaged("sheet \"" + sheet.Name + "\" does not start where the workbook says");
  // The kind from the sheet's BOF tells worksheets apart from chart and macro sheets.
  sheet.Kind = Get16(data.data() + 2);
  // depth counts BOF/EOF nesting. The loop ends at the EOF that matches the sheet's own BOF, and
  // the records of embedded substreams are skipped.
  int depth = 1;
  int64_t lastRow = -1;
  bool inCellTable = false;
  while (depth > 0) {
    const uint64_t at = cursor.Pos();
    if (!cursor.Next(type, data)) Damaged("sheet \"" + sheet.Name + "\" has no end");
    // Offsets are measured to the record's header, counted from the sheet's BOF.
    const auto offset = static_cast<int64_t>(at - sheet.Start);
    if (type == kRecBof) {
      ++depth;
      continue;
    }
    if (type == kRecEof) {
      --depth;
      continue;
    }
    if (depth != 1) continue;  // embedded charts keep to themselves
    // The cell table is taken to start right after the first DIMENSIONS record. CellTableEnd moves
    // to the end of each table record that follows, and the first other record at depth 1 ends the
    // table for good. Embedded substreams do not end it, because their records never reach this
    // point.
    if (inCellTable) {
      if (IsCellTableRecord(type)) {
        sheet.CellTableEnd = static_cast<int64_t>(cursor.Pos() - sheet.Start);
      } else {
        inCellTable = false;
      }
    }
    // Every cell record and every ROW record starts with its row number. For example, a last cell
    // in row 99 gives UsedRows 100, and a sheet with no cells gives 0.
    if ((IsCellRecord(type) || type == kRecRow) && data.size() >= 2)
      lastRow = std::max<int64_t>(lastRow, Get16(data.data()));
    switch (type) {
      case kRecIndex:
        // Only the first INDEX and DIMENSIONS records at the sheet's own level are recorded.
        if (sheet.IndexAt < 0) sheet.IndexAt = offset;
        break;
      case kRecDimensions:
        if (sheet.DimensionsAt < 0) {
          sheet.DimensionsAt = offset;
          sheet.CellTableEnd = static_cast<int64_t>(cursor.Pos() - sheet.Start);
          inCellTable = true;
        }
        break;
      case kRecProtect:
        // A PROTECT record whose flag is 0 leaves the sheet unprotected.
        if (data.size() >= 2 && Get16(data.data()) != 0) sheet.Protected = true;
        break;
      default:
        break;
    }
  }
  // The cursor now stands after the matching EOF, so Length includes that record.
  sheet.Length = cursor.Pos() - sheet.Start;
  sheet.UsedRows = lastRow + 1;
}

}  // namespace rowspill::xls
