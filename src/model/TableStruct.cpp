/*
 * Describes a table's columns and judges sample rows to find date and numeric columns. The
 * name-to-type map keeps insertion order by pairing a vector of entries with a case-insensitive
 * hash index into it. The date parser is built lazily from the database type and dropped whenever
 * that type changes. ReadSourceSampleForToFile maps each output column to its source sample column
 * and asks the parser for a date format; only when no usable format is found does it test the
 * column for numbers.
 */
#include "model/TableStruct.h"

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "parsing/DatabaseDateFormatParsers.h"
#include "services/Log.h"

namespace rowspill {

namespace {

std::unique_ptr<TDateFormatParser> MakeParser(const std::string& dbType) {
  std::unique_ptr<TDateFormatParser> parser = NewDateFormatParser(dbType);
  if (!parser) {
    // An unknown database type must not leave the structure without a
    // parser: the generic one detects the same formats.
    GlobalLog().Debug("TTableStruct.SetDBType, no date format parser for: " + dbType);
    parser = std::make_unique<TDateFormatParser>();
  }
  return parser;
}

// A plain number: optional sign, digits with an optional "." (at least one
// digit), optional exponent. Blanks around it are allowed.
bool IsPlainNumber(std::string_view s) {
  // Every byte up to and including space, control characters among them, counts as a blank.
  // Examples: " -1.5e3 ", ".5" and "1." pass; ".", "1e" and "1e+" fail.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  size_t i = b;
  if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < e && s[i] == '.') {
    ++i;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == e;
}

std::string LowerKey(std::string_view name) { return LowerCase(name); }

}  // namespace

void TFieldTypeMap::Clear() {
  entries_.clear();
  index_.clear();
}

void TFieldTypeMap::Set(const std::string& name, TFieldType type) {
  // emplace leaves an existing key untouched, so a repeated name keeps its first spelling and
  // position and only its type changes. For example, Set("Amount", a) then Set("AMOUNT", b) leaves
  // one entry "Amount" with type b.
  auto [it, added] = index_.emplace(LowerKey(name), entries_.size());
  if (added)
    entries_.emplace_back(name, type);
  else
    entries_[it->second].second = type;
}

TFieldType TFieldTypeMap::Get(std::string_view name) const {
  auto it = index_.find(LowerKey(name));
  return it == index_.end() ? ftUnknown : entries_[it->second].second;
}

bool TFieldTypeMap::Contains(std::string_view name) const { return index_.count(LowerKey(name)) != 0; }

TTableStruct::TTableStruct() = default;

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
  Schema.clear();
  Table.clear();
  UpdateKey.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumericColumns.Clear();
  FieldNames.Clear();
  fieldDBTypes_.Clear();
  FieldTypes.Clear();
  ColumnNames.Clear();
  SourceColumnIndexes.clear();
  Mode = "Replace";
}

void TTableStruct::SetDBType(const std::string& type) {
  // An unchanged type keeps the current parser, so references returned by DateParser stay valid.
  if (type == dbType_) return;
  parser_.reset();
  dbType_ = type;
}

TDateFormatParser& TTableStruct::DateParser() const {
  // Made when first needed: a structure usually gets its database type
  // right after it is made, and many never parse a date at all.
  if (!parser_) parser_ = MakeParser(dbType_);
  return *parser_;
}

void TTableStruct::SetColumnNames(const TStringList& list) {
  ColumnNames.Assign(list);
  SourceColumnIndexes.clear();
}

void TTableStruct::SetColumnNames(const TStringList& list, std::vector<int> sourceColumnIndexes) {
  ColumnNames.Assign(list);
  SourceColumnIndexes = std::move(sourceColumnIndexes);
}

TStringList TTableStruct::GetFieldTypeNames() const {
  TStringList lines;
  for (const std::string& name : ColumnNames)
    lines.Add(name + "=" + std::string(FieldTypeName(FieldTypes.Get(name))));
  return lines;
}

bool TTableStruct::IsNumericSampleColumn(const TSampleRows& rows, int column) {
  // The column must exist in the first row; later rows too short to hold it are skipped rather
  // than failing.
  if (rows.empty() || column < 0 || column >= static_cast<int>(rows.front().size())) return false;
  int numbers = 0;
  for (const auto& row : rows) {
    if (column >= static_cast<int>(row.size())) continue;
    const std::string& v = row[static_cast<size_t>(column)];
    // Example: "1", "N/A", "", "2.5" is numeric; an all-empty column is not, because nothing was
    // counted; "1", "x" is not.
    if (v.empty() || SameText(v, "N/A")) continue;
    if (!IsPlainNumber(v)) return false;
    ++numbers;
  }
  return numbers > 0;
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
  if (rows.empty()) return;
  DateFormats.Clear();
  NumericColumns.Clear();
  const int n = static_cast<int>(rows.front().size());
  for (int c = 0; c < ColumnNames.Count(); ++c) {
    const std::string& name = ColumnNames[c];
    // Sample rows are in source order; an output column is judged by the
    // source column it comes from.
    const int source = c < static_cast<int>(SourceColumnIndexes.size()) ? SourceColumnIndexes[static_cast<size_t>(c)] : c;
    if (source > n - 1 || source < 0)
      throw EConvertError("TTableStruct.ReadSourceSampleForToFile, FieldName: " + name + " FieldIndex: " +
                          IntToStr(source) + " > " + " Source Column Count: " + IntToStr(n) + " - 1");
    const std::string f = DateParser().DetectColumnFormatName(rows, static_cast<size_t>(source));
    const std::string upper = UpperCase(f);
    // A detected format is stored in the parser's database notation unless it is the no-detection
    // result, contains EXCEL in any letter case, or is yyyymm or yymmdd; those columns fall
    // through to the numeric test.
    if (upper != "CANNOT DETECT" && upper.find("EXCEL") == std::string::npos && f != "yyyymm" && f != "yymmdd") {
      DateFormats.SetValue(name, DateParser().ToDBNotation(f));
      continue;
    }
    // A column that got a date format never reaches this test, so it is never also marked numeric.
    if (IsNumericSampleColumn(rows, source)) NumericColumns.Add(name);
  }
}

}  // namespace rowspill
