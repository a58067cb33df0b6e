/*
 * Builds worksheet <row>/<c> XML for one zip entry in a single buffer and hands it to
 * TZipWriter::Write whenever it reaches kFlushAt bytes. OpenCell enforces left-to-right columns
 * and the row and column limits. It opens a row lazily at the row's first cell and writes a cell
 * reference only after a gap. WriteText escapes through a per-byte class table in AppendText, and
 * WriteNumber writes the shortest decimal that reads back as the same double. EndRow or Flush
 * closes a row, and Flush must run before the caller writes the entry's closing XML.
 */
#include "writers/formats/excel/XlsxSheetWriter.h"

#include <charconv>
#include <cmath>

#include "base/TextCodec.h"
#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/ZipWriter.h"

namespace rowspill {

namespace {

// The buffer is handed over once it holds 256 KiB; the extra 64 KiB reserved in the constructor
// takes the cell that crosses the mark.
constexpr size_t kFlushAt = 256 * 1024;

// What a byte of cell text needs: 0 nothing, 1 an entity, 2 the _xHHHH_
// form, 3 a character reference (CR), 4 a look at what follows (_), 5 UTF-8
// validation.
struct TByteClass {
  unsigned char c[256];
  // Filled at compile time, with every byte not set here staying 0 (copied unchanged). Order
  // matters: tab and newline are reset to 0 after the control-range loop, and CR becomes 3.
  constexpr TByteClass() : c() {
    for (int i = 0; i < 0x20; ++i) c[i] = 2;
    c[static_cast<unsigned char>('\t')] = 0;
    c[static_cast<unsigned char>('\n')] = 0;
    c[static_cast<unsigned char>('\r')] = 3;
    c[static_cast<unsigned char>('&')] = 1;
    c[static_cast<unsigned char>('<')] = 1;
    c[static_cast<unsigned char>('>')] = 1;
    c[static_cast<unsigned char>('_')] = 4;
    for (int i = 0x80; i < 0x100; ++i) c[i] = 5;
  }
};
constexpr TByteClass kClass;

const char kHex[] = "0123456789ABCDEF";

void AppendEscapedCodePoint(std::string& out, uint32_t cp) {
  // Writes four uppercase hex digits of the low 16 bits, so byte 0x01 becomes "_x0001_". It is
  // only called with values below 0x10000.
  char b[7] = {'_', 'x', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF], kHex[cp & 0xF], '_'};
  out.append(b, 7);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

TXlsxSheetWriter::TXlsxSheetWriter(TZipWriter& zip, int64_t firstRow, int64_t maxRows, int maxColumns,
                                   const std::string& rowNamespace)
    : zip_(zip), row_(firstRow), maxRows_(maxRows), maxColumns_(maxColumns) {
  buf_.reserve(kFlushAt + 64 * 1024);
  // With a namespace, every row carries its own default-namespace declaration, so an unprefixed
  // <row> spliced among prefixed elements stays in the sheet's namespace.
  rowTag_ = rowNamespace.empty() ? "<row r=\"" : "<row xmlns=\"" + rowNamespace + "\" r=\"";
}

const std::string& TXlsxSheetWriter::ColumnRef(int col) {
  // References up to col are built once and cached, using bijective base 26. For example, col 26
  // gives n = 27: rem 0 gives "A" and n becomes 1, then rem 0 gives "A" again, so the result is
  // "AA". Column 0 is "A" and 25 is "Z".
  while (static_cast<int>(colRefs_.size()) <= col) {
    int n = static_cast<int>(colRefs_.size()) + 1;
    std::string ref;
    while (n > 0) {
      int rem = (n - 1) % 26;
      ref.insert(ref.begin(), static_cast<char>('A' + rem));
      n = (n - 1) / 26;
    }
    colRefs_.push_back(std::move(ref));
  }
  return colRefs_[static_cast<size_t>(col)];
}

void TXlsxSheetWriter::OpenCell(int col) {
  // lastCol_ is -1 at the start of each row, so column 0 passes the order check.
  if (col <= lastCol_ || col >= maxColumns_) {
    if (col >= maxColumns_)
      throw EWorkbookError("A sheet holds at most " + std::to_string(maxColumns_) + " columns.");
    throw EWorkbookError("Cells of a row must be written from left to right.");
  }
  if (!rowOpen_) {
    // The row limit is checked only when a row gets its first cell; EndRow on rows that have no
    // cells never reaches this check. row_ is 0-based, and the r attribute is row_ + 1.
    if (row_ >= maxRows_) throw EWorkbookError("A sheet holds at most " + std::to_string(maxRows_) + " rows.");
    // The row number text is kept for the references of later cells in this row.
    rowNumLen_ = static_cast<size_t>(std::to_chars(rowNum_, rowNum_ + sizeof rowNum_, row_ + 1).ptr - rowNum_);
    buf_ += rowTag_;
    buf_.append(rowNum_, rowNumLen_);
    buf_ += "\">";
    rowOpen_ = true;
    // usedRows_ moves only when a row gets a cell, so trailing rows without cells do not count.
    usedRows_ = row_ + 1;
  }
  // A cell right after the previous one needs no reference (readers count
  // on from the last); one after a gap (a NULL left out) must say where it
  // is. A sixth less sheet XML to compress.
  const bool next = col == lastCol_ + 1;
  lastCol_ = col;
  if (next) {
    buf_ += "<c";
    return;
  }
  buf_ += "<c r=\"";
  buf_ += ColumnRef(col);
  buf_.append(rowNum_, rowNumLen_);
  buf_ += '"';
}

void TXlsxSheetWriter::WriteText(int col, std::string_view utf8) {
  OpenCell(col);
  bool preserve = !utf8.empty() && (IsSpace(utf8.front()) || IsSpace(utf8.back()));
  // xml:space="preserve" keeps a leading or trailing space, tab, CR or LF that readers could
  // otherwise trim.
  buf_ += preserve ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
  AppendText(utf8);
  buf_ += "</t></is></c>";
  MaybeFlush();
}

void TXlsxSheetWriter::WriteNumber(int col, double value) {
  if (!std::isfinite(value)) {
    // No number cell can hold these; the text keeps what the value was.
    WriteText(col, std::isnan(value) ? "NaN" : value > 0 ? "INF" : "-INF");
    return;
  }
  OpenCell(col);
  buf_ += "><v>";
  char num[32];
  // std::to_chars with no format gives the shortest text that reads back as the same double, so
  // 0.1 is written as "0.1". No t attribute is written, so the cell is numeric.
  buf_.append(num, static_cast<size_t>(std::to_chars(num, num + sizeof num, value).ptr - num));
  buf_ += "</v></c>";
  MaybeFlush();
}

void TXlsxSheetWriter::AppendText(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t start = i;
    while (i < n && kClass.c[s[i]] == 0) ++i;
    if (i > start) buf_.append(text.data() + start, i - start);
    if (i >= n) break;
    unsigned char b = s[i];
    switch (kClass.c[b]) {
      case 1:
        buf_ += b == '&' ? "&amp;" : b == '<' ? "&lt;" : "&gt;";
        ++i;
        break;
      case 2:
        AppendEscapedCodePoint(buf_, b);
        ++i;
        break;
      case 3:
        buf_ += "&#13;";
        ++i;
        break;
      case 4:
        // "_x" + four hex digits + "_" would read back as one escaped
        // character; guarding the underscore keeps the text literal.
        if (i + 6 < n && s[i + 1] == 'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) && IsHex(text[i + 4]) &&
            IsHex(text[i + 5]) && s[i + 6] == '_')
          buf_ += "_x005F_";
        else
          buf_ += '_';
        ++i;
        break;
      default: {
        uint32_t cp;
        size_t len;
        // An ill-formed or truncated sequence uses up one input byte per U+FFFD, so each bad byte
        // gets its own replacement character.
        if (!DecodeUtf8(s, n, i, cp, len)) {
          buf_ += "\xEF\xBF\xBD";
          ++i;
        } else if (cp == 0xFFFE || cp == 0xFFFF) {
          AppendEscapedCodePoint(buf_, cp);
          i += len;
        } else {
          buf_.append(text.data() + i, len);
          i += len;
        }
      }
    }
  }
}

void TXlsxSheetWriter::EndRow() {
  if (rowOpen_) {
    buf_ += "</row>";
    rowOpen_ = false;
  }
  // The column order starts again. row_ advances even for a row with no cell, leaving a gap in the
  // r numbers of the rows written.
  lastCol_ = -1;
  ++row_;
  MaybeFlush();
}

void TXlsxSheetWriter::MaybeFlush() {
  // Called only after a whole cell or row has been appended, so a handed-over piece never ends
  // inside a cell.
  if (buf_.size() >= kFlushAt) {
    zip_.Write(buf_);
    buf_.clear();
  }
}

void TXlsxSheetWriter::Flush() {
  // Closes a row the same way EndRow does, but then hands over the buffer even when it is below
  // kFlushAt.
  if (rowOpen_) {
    buf_ += "</row>";
    rowOpen_ = false;
    lastCol_ = -1;
    ++row_;
  }
  if (!buf_.empty()) {
    zip_.Write(buf_);
    buf_.clear();
  }
}

void TXlsxSheetWriter::WriteRaw(std::string_view xml) {
  // Appended without escaping and without touching any row or column state.
  buf_ += xml;
  MaybeFlush();
}

}  // namespace rowspill
