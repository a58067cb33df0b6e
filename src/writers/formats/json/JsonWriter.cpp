#include "writers/formats/json/JsonWriter.h"

#include "services/AppConfig.h"
#include "base/DigitPairs.h"
#include "base/Errors.h"
#include "base/FieldType.h"
#include "base/TextCodec.h"
#include "parsing/DateFormatParser.h"
#include "writers/FileNames.h"
#include "writers/formats/json/JsonText.h"

namespace rowspill {

namespace {

// The database layer's own forms, "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss"
// with an optional fraction, read the way the date parser reads them under
// a format of that layout (the fraction cut to milliseconds), without its
// pattern matching. False for anything else.
bool ReadCanonicalDate(std::string_view v, TDateTimeValue& d) {
  auto digits = [&](size_t at, size_t count, int& out) {
    if (at + count > v.size()) return false;
    int n = 0;
    for (size_t k = at; k < at + count; ++k) {
      if (v[k] < '0' || v[k] > '9') return false;
      n = n * 10 + (v[k] - '0');
    }
    out = n;
    return true;
  };
  if (v.size() < 10 || v[4] != '-' || v[7] != '-' || !digits(0, 4, d.Year) || !digits(5, 2, d.Month) ||
      !digits(8, 2, d.Day))
    return false;
  d.Hour = d.Minute = d.Second = d.Millisecond = 0;
  if (v.size() == 10) return true;
  if (v.size() < 19 || v[10] != ' ' || v[13] != ':' || v[16] != ':' || !digits(11, 2, d.Hour) ||
      !digits(14, 2, d.Minute) || !digits(17, 2, d.Second))
    return false;
  if (v.size() == 19) return true;
  if (v[19] != '.' || v.size() == 20) return false;
  int ms = 0;
  for (size_t k = 20; k < v.size(); ++k) {
    if (v[k] < '0' || v[k] > '9') return false;
    if (k < 23) ms = ms * 10 + (v[k] - '0');
  }
  for (size_t k = v.size(); k < 23; ++k) ms *= 10;
  d.Millisecond = ms;
  return true;
}

}  // namespace

void TJsonWriter::InitBySourceTableStruct(TTableStruct& tableStruct) {
  TFlatFileWriter::InitBySourceTableStruct(tableStruct);
  if (!destTableStruct_) return;
  TTableStruct& dest = *destTableStruct_;
  // Without destination columns of its own (no column map), the structure
  // describes the output columns; either way entry c is judged by the
  // source column that output column c comes from.
  if (dest.ColumnNames.Count() != GetFieldNames().Count())
    dest.SetColumnNames(GetFieldNames(), tableStruct.SourceColumnIndexes);
  else
    dest.SourceColumnIndexes = tableStruct.SourceColumnIndexes;
}

void TJsonWriter::ReadSourceSample(const std::vector<std::vector<std::string>>& rows) {
  if (!destTableStruct_ || rows.empty()) return;
  destTableStruct_->ReadSourceSampleForToFile(rows);
  ++structVersion_;
}

void TJsonWriter::BeforeWork() {
  decimalSeparator_ = AppConfig().DecimalSeparator;
  columnCount_ = GetFieldNames().Count();
  if (jsonFormat_ == "Array With Name")
    layout_ = TLayout::ArrayWithName;
  else if (jsonFormat_ == "Array Without Name")
    layout_ = TLayout::ArrayWithoutName;
  else if (jsonFormat_ == "One By One")
    layout_ = TLayout::OneByOne;
  else
    layout_ = TLayout::OnePerLine;
  OpenFile();
  coverage_.Setup(EncodingFromName(Encoding()), SystemCodePage());
  if (arrayName_.empty()) {
    arrayName_ = TableName;
    if (arrayName_.empty()) {
      arrayName_ = ExtractFileName(RealFileName());
      size_t dot = arrayName_.rfind('.');
      if (dot != std::string::npos) arrayName_.resize(dot);
    }
  }
  records_ = 0;
  columnsVersion_ = 0;
  if (layout_ == TLayout::ArrayWithName) {
    std::string opening = "{\r\n\t\"";
    AppendJsonStringContent(opening, arrayName_, coverage_);
    opening += "\":\r\n\t[\r\n";
    WriteText(opening);
  } else if (layout_ == TLayout::ArrayWithoutName) {
    WriteText("[\r\n");
  }
}

void TJsonWriter::AfterWork() {
  if (IsOpen()) {
    switch (layout_) {
      case TLayout::ArrayWithName: WriteText("\r\n\t]\r\n}"); break;
      case TLayout::ArrayWithoutName: WriteText("\r\n]"); break;
      case TLayout::OneByOne: WriteText("\r\n"); break;
      case TLayout::OnePerLine: break;
    }
  }
  TFlatFileWriter::AfterWork();
}

void TJsonWriter::RefreshColumns() {
  const TStringList& names = GetFieldNames();
  columns_.assign(static_cast<size_t>(names.Count()), TColumn());
  for (int i = 0; i < names.Count(); ++i) {
    TColumn& c = columns_[static_cast<size_t>(i)];
    const std::string& name = names[i];
    c.Member = "\"";
    AppendJsonStringContent(c.Member, name, coverage_);
    c.Member += "\":";
    // The structure may name the output column differently (a column map):
    // the column's own entry counts first, then the one at its position.
    std::string destName;
    if (destTableStruct_) {
      const TTableStruct& dest = *destTableStruct_;
      c.DateFormat = dest.DateFormats.Values(name);
      destName = i < dest.ColumnNames.Count() ? dest.ColumnNames[i] : std::string();
      if (c.DateFormat.empty() && !destName.empty()) c.DateFormat = dest.DateFormats.Values(destName);
    }
    if (FieldTypes().Contains(name)) {
      const TFieldType type = FieldTypes().Get(name);
      if (IsNumericFieldType(type))
        c.Kind = TKind::Number;
      else if (type == ftBoolean)
        c.Kind = TKind::Boolean;
      // Ten sample values of a number column can look like dates (bigint
      // 20240501); the column's type says what it holds.
      if (c.Kind != TKind::Text) c.DateFormat.clear();
    } else if (destTableStruct_) {
      const TStringList& marks = destTableStruct_->NumericColumns;
      if (marks.IndexOf(name) >= 0 || (!destName.empty() && marks.IndexOf(destName) >= 0)) c.Kind = TKind::Number;
    }
    c.IsoLayout = c.DateFormat.rfind("yyyy-mm-dd", 0) == 0;
  }
  columnsVersion_ = FieldsVersion();
  builtStructVersion_ = structVersion_;
}

void TJsonWriter::StartRecord() {
  if (columnsVersion_ != FieldsVersion() || builtStructVersion_ != structVersion_) RefreshColumns();
  line_.clear();
  // The separator of the previous record, written now that another follows.
  if (records_ > 0 && layout_ != TLayout::OnePerLine) line_ += ",\r\n";
  switch (layout_) {
    case TLayout::ArrayWithName: line_ += "\t\t{\r\n"; break;
    case TLayout::ArrayWithoutName: line_ += "\t{\r\n"; break;
    case TLayout::OneByOne: line_ += "{\r\n"; break;
    case TLayout::OnePerLine: line_ += '{'; break;
  }
  members_ = 0;
}

void TJsonWriter::SetValue(int index, std::string_view value) {
  if (columnsVersion_ != FieldsVersion() || builtStructVersion_ != structVersion_) RefreshColumns();
  if (index < 0 || static_cast<size_t>(index) >= columns_.size())
    throw EConvertError("List index out of bounds (" + std::to_string(index) + ")");
  // Members are separated when the next one comes, so a record that ends
  // early still closes cleanly.
  if (members_ > 0) line_ += layout_ == TLayout::OnePerLine ? "," : ",\r\n";
  switch (layout_) {
    case TLayout::ArrayWithName: line_ += "\t\t\t"; break;
    case TLayout::ArrayWithoutName: line_ += "\t\t"; break;
    case TLayout::OneByOne: line_ += '\t'; break;
    case TLayout::OnePerLine: break;
  }
  const TColumn& c = columns_[static_cast<size_t>(index)];
  line_ += c.Member;
  AppendValue(c, value);
  ++members_;
}

void TJsonWriter::AppendValue(const TColumn& c, std::string_view v) {
  if (!c.DateFormat.empty()) {
    if (v.empty()) {
      line_ += "null";
      return;
    }
    if (AppendDate(c, v)) return;
  } else if (v.size() >= 2 && ((v.front() == '{' && v.back() == '}') || (v.front() == '[' && v.back() == ']')) &&
             IsJsonText(v)) {
    AppendJsonRaw(line_, v, layout_ == TLayout::OnePerLine, coverage_);
    return;
  } else if (c.Kind == TKind::Number) {
    if (v.empty()) {
      line_ += "null";
      return;
    }
    if (AppendJsonNumber(line_, v, decimalSeparator_)) return;
  } else if (c.Kind == TKind::Boolean) {
    if (v.empty()) {
      line_ += "null";
      return;
    }
    const int b = JsonBooleanOf(v);
    if (b >= 0) {
      line_ += b ? "true" : "false";
      return;
    }
  }
  line_ += '"';
  AppendJsonStringContent(line_, v, coverage_);
  line_ += '"';
}

namespace {

// The UTC offset a date-time text ends with, as "+hh:mm" ("+02:00" from
// " +02:00", "+0200" or "+02"); empty when it has none. Only after a time:
// the "-18" of "2019-07-18" is a day.
std::string TrailingOffset(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  const size_t colon = v.find(':');
  if (colon == std::string_view::npos) return std::string();
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  size_t i = v.size();
  std::string digits;
  while (i > colon + 1 && (digit(v[i - 1]) || v[i - 1] == ':') && digits.size() < 5) {
    if (digit(v[i - 1])) digits.insert(digits.begin(), v[i - 1]);
    --i;
  }
  if (i <= colon + 1 || (v[i - 1] != '+' && v[i - 1] != '-')) return std::string();
  // A sign right after the seconds or a blank, never inside the time.
  if (i >= 2 && !(digit(v[i - 2]) || v[i - 2] == ' ')) return std::string();
  if (digits.size() != 2 && digits.size() != 4) return std::string();
  if (digits.size() == 2) digits += "00";
  return std::string(1, v[i - 1]) + digits.substr(0, 2) + ":" + digits.substr(2, 2);
}

}  // namespace

bool TJsonWriter::AppendDate(const TColumn& c, std::string_view v) {
  TDateTimeValue d;
  if (!c.IsoLayout || !ReadCanonicalDate(v, d) || !IsValidDateTime(d)) {
    TDateFormatParser& parser = destTableStruct_->DateParser();
    // The column's format is a guess from a sample: a value in another
    // layout is read on its own, and one that is no date after all
    // (20241340 in a column of yyyymmdd-like texts) stays the text it is.
    if (parser.TryParseDateTime(v, c.DateFormat, d) != TDateParseStatus::Parsed &&
        parser.TryParseDateTime(v, kDetectPerRecord, d) != TDateParseStatus::Parsed)
      return false;
  }
  char buf[32];
  char* p = buf;
  *p++ = '"';
  const int y = d.Year;
  p = PutTwoDigits(p, static_cast<unsigned>(y / 100));
  p = PutTwoDigits(p, static_cast<unsigned>(y));
  *p++ = '-';
  p = PutTwoDigits(p, static_cast<unsigned>(d.Month));
  *p++ = '-';
  p = PutTwoDigits(p, static_cast<unsigned>(d.Day));
  *p++ = 'T';
  p = PutTwoDigits(p, static_cast<unsigned>(d.Hour));
  *p++ = ':';
  p = PutTwoDigits(p, static_cast<unsigned>(d.Minute));
  *p++ = ':';
  p = PutTwoDigits(p, static_cast<unsigned>(d.Second));
  *p++ = '.';
  *p++ = static_cast<char>('0' + d.Millisecond / 100 % 10);
  p = PutTwoDigits(p, static_cast<unsigned>(d.Millisecond));
  // A value with an offset is local time at that offset: writing it with
  // "Z" would name another instant.
  const std::string offset = TrailingOffset(v);
  if (offset.empty()) {
    *p++ = 'Z';
  } else {
    for (char ch : offset) *p++ = ch;
  }
  *p++ = '"';
  line_.append(buf, static_cast<size_t>(p - buf));
  return true;
}

void TJsonWriter::Write() {
  switch (layout_) {
    case TLayout::ArrayWithName: line_ += members_ > 0 ? "\r\n\t\t}" : "\t\t}"; break;
    case TLayout::ArrayWithoutName: line_ += members_ > 0 ? "\r\n\t}" : "\t}"; break;
    case TLayout::OneByOne: line_ += members_ > 0 ? "\r\n}" : "}"; break;
    case TLayout::OnePerLine: line_ += "}\r\n"; break;
  }
  WriteText(line_);
  ++records_;
}

}  // namespace rowspill
