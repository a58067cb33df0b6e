/*
 * Streams export rows into an XLS or XLSX workbook written over a temporary output file.
 * OpenWorkbook creates the output and the workbook, and the sheet methods open one sheet at a
 * time. WriteCell turns values of numeric columns into number cells through ClassifyNumber, using
 * column kinds cached against FieldsVersion. CloseWorkbook saves and commits, while AbandonWork,
 * also run by the destructor, drops both parts.
 */
#include "writers/formats/excel/DirectExcelWriter.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>

#include "services/AppConfig.h"
#include "base/Errors.h"
#include "base/FieldType.h"
#include "writers/OutputFile.h"
#include "writers/formats/excel/Workbook.h"

namespace rowspill {

namespace {

// A number cell holds a double: 15 significant decimal digits survive any
// round trip, more may not.
constexpr int kExactDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TDirectExcelWriter::TDirectExcelWriter() = default;

TDirectExcelWriter::~TDirectExcelWriter() { AbandonWork(); }

TDirectExcelWriter::TCellKind TDirectExcelWriter::ClassifyNumber(std::string_view value, bool exactDigits,
                                                                   char decimalSeparator, double& number) {
  // Only space characters are trimmed, and a value of nothing but spaces is Empty, so a numeric
  // column writes no cell for it.
  size_t b = 0, e = value.size();
  while (b < e && value[b] == ' ') ++b;
  while (e > b && value[e - 1] == ' ') --e;
  if (b == e) return TCellKind::Empty;
  std::string_view v = value.substr(b, e - b);
  // A leading '+' is dropped, and "+-5" is kept as text rather than read as a negative number.
  if (v.front() == '+') {
    v.remove_prefix(1);
    if (!v.empty() && v.front() == '-') return TCellKind::Text;
  }
  // Plain decimal text only: sign, digits, one decimal point, exponent.
  char buf[400];
  // Values of 400 characters or more are text; shorter ones fit buf, one byte per character kept.
  if (v.empty() || v.size() >= sizeof buf) return TCellKind::Text;
  size_t n = 0, digits = 0, significant = 0, trailingZeros = 0;
  bool point = false, exponent = false, leading = true;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (IsDigit(c)) {
      if (!exponent) {
        ++digits;
        if (c != '0') leading = false;
        if (!leading) {
          ++significant;
          // Leading zeros are not significant, and trailing zeros are counted apart:
          // "1000000000000000000" has 19 significant digits but 18 trailing zeros, leaving 1
          // against the 15-digit limit.
          trailingZeros = c == '0' ? trailingZeros + 1 : 0;
        }
      }
    } else if ((c == '.' || c == decimalSeparator) && !point && !exponent) {
      point = true;
      // The configured separator is stored as '.', the only decimal point from_chars reads, so
      // with ',' the text "1,5" becomes "1.5".
      c = '.';
    } else if ((c == 'e' || c == 'E') && !exponent && digits > 0 && i + 1 < v.size()) {
      exponent = true;
      // The exponent sign is copied together with the 'e'. Exponent digits are not counted, and an
      // 'e' in the last position makes the value text.
      if (v[i + 1] == '+' || v[i + 1] == '-') buf[n++] = c, c = v[++i];
    } else if (c == '-' && i == 0) {
    } else {
      return TCellKind::Text;
    }
    buf[n++] = c;
  }
  if (digits == 0) return TCellKind::Text;
  auto res = std::from_chars(buf, buf + n, number);
  if (res.ec != std::errc() || res.ptr != buf + n || !std::isfinite(number)) return TCellKind::Text;
  // In an exact column, "1234567890123456" has 16 significant digits and stays text, so its last
  // digit is kept.
  if (exactDigits && significant - trailingZeros > kExactDigits) return TCellKind::Text;
  return TCellKind::Number;
}

void TDirectExcelWriter::RefreshColumns() {
  const TStringList& names = GetFieldNames();
  columns_.assign(static_cast<size_t>(names.Count()), TColumn::Text);
  if (Typed) {
    for (int i = 0; i < names.Count(); ++i) {
      TFieldType type = FieldTypes().Get(names[i]);
      if (!IsNumericFieldType(type)) continue;
      // A float's text is the shortest that reads back to the same double,
      // so it is exact as a number cell whatever its length.
      columns_[static_cast<size_t>(i)] = type == ftFloat ? TColumn::Float : TColumn::Exact;
    }
  }
  // Stored so that WriteCell recomputes the kinds only when the field list's version changes.
  columnsVersion_ = FieldsVersion();
}

void TDirectExcelWriter::OpenWorkbook() {
  AbandonWork();
  decimalSeparator_ = AppConfig().DecimalSeparator;
  const std::string& file = RealFileName();
  // The existing workbook is opened before the output: its own file must
  // be read as it was, whatever happens to that name afterwards.
  std::string existing = NewFile ? std::string() : file;
  auto output = std::make_unique<TOutputFile>();
  // The workbook library writes the whole file itself.
  output->Create(file, true, false);
  try {
    book_ = IsExcel2007Name(file) ? OpenXlsxWorkbook(existing, output->TempPath())
                                  : OpenXlsWorkbook(existing, output->TempPath());
  } catch (...) {
    // A failed open abandons the output and never stores it in output_, so the writer is left
    // holding neither part.
    output->Abandon();
    throw;
  }
  output_ = std::move(output);
  // Zeroed so that the first WriteCell recomputes the column kinds for this workbook, unless
  // FieldsVersion() is itself 0.
  columnsVersion_ = 0;
}

void TDirectExcelWriter::EndCurrentSheet() {
  // Ending with no sheet open does nothing, so every sheet operation can call this first.
  if (!sheetOpen_) return;
  sheetOpen_ = false;
  book_->EndSheet();
}

bool TDirectExcelWriter::HasSheet(const std::string& name) const {
  for (const std::string& s : book_->SheetNames())
    if (SameSheetName(s, name)) return true;
  return false;
}

void TDirectExcelWriter::ClearSheets() {
  EndCurrentSheet();
  for (const std::string& s : book_->SheetNames()) book_->DeleteSheet(s);
}

void TDirectExcelWriter::RemoveSheet() {
  EndCurrentSheet();
  if (HasSheet(SheetName)) book_->DeleteSheet(SheetName);
}

void TDirectExcelWriter::AddSheet() {
  EndCurrentSheet();
  std::vector<std::string> names = book_->SheetNames();
  book_->BeginNewSheet(SheetName, names.empty() ? std::string() : names.back());
  sheetOpen_ = true;
  Row = 0;
}

void TDirectExcelWriter::ReplaceSheet() {
  EndCurrentSheet();
  book_->BeginReplaceSheet(SheetName);
  sheetOpen_ = true;
  Row = 0;
}

void TDirectExcelWriter::ContinueSheet() {
  EndCurrentSheet();
  Row = book_->BeginAppendSheet(SheetName);
  sheetOpen_ = true;
}

void TDirectExcelWriter::SelectSheet() {
  if (Row != 0) return;
  const TStringList& names = GetFieldNames();
  for (int i = 0; i < names.Count(); ++i) book_->WriteText(i, names[i]);
  // The header is row 0, so RecordLimit counts it as a row.
  book_->EndRow();
  Row = 1;
}

void TDirectExcelWriter::WriteCell(int column, std::string_view value) {
  if (columnsVersion_ != FieldsVersion()) RefreshColumns();
  if (value.empty()) return;
  TColumn kind = static_cast<size_t>(column) < columns_.size() ? columns_[static_cast<size_t>(column)] : TColumn::Text;
  if (kind != TColumn::Text) {
    double number;
    switch (ClassifyNumber(value, kind == TColumn::Exact, decimalSeparator_, number)) {
      case TCellKind::Empty: return;
      case TCellKind::Number: book_->WriteNumber(column, number); return;
      case TCellKind::Text: break;
    }
  }
  book_->WriteText(column, value);
}

void TDirectExcelWriter::EndRow() { book_->EndRow(); }

void TDirectExcelWriter::CloseWorkbook() {
  if (!book_) return;
  try {
    EndCurrentSheet();
    book_->Save();
    book_.reset();
    std::unique_ptr<TOutputFile> output = std::move(output_);
    output->Commit();
  } catch (...) {
    AbandonWork();
    throw;
  }
}

void TDirectExcelWriter::AbandonWork() {
  sheetOpen_ = false;
  book_.reset();
  if (output_) {
    output_->Abandon();
    output_.reset();
  }
}

}  // namespace rowspill
