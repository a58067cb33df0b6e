/*
 * Builds SQL text for an export one statement at a time. BuildTemplate classifies the columns and
 * gives each one a unique placeholder name. It then has the dialect helper write the statement
 * with a marker byte pair in each value slot, and splits that text into literal pieces and column
 * slots. For each record, StartRecord clears the slots, each SetValue renders one column's
 * literal, and Statement joins the pieces with the rendered slots; a slot that was not set becomes
 * null. BuildTemplate must run before any record call, and it runs again whenever the structure
 * changes.
 */
#include "writers/formats/sql/SqlCreator.h"

#include <algorithm>
#include <cstring>

#include "services/Log.h"
#include "base/Errors.h"
#include "base/StrUtils.h"
#include "model/TableStruct.h"

namespace rowspill {

namespace {

// Slots are marked in the statement text while it is put together; names
// never hold these control characters (BuildTemplate refuses them).
constexpr char kSlotOpen = '\x01';
constexpr char kSlotClose = '\x02';

// For column 3 the marker is \x01, "3", \x02; SplitTemplate reads the digits between the two bytes
// back as the column index.
std::string SlotMarker(size_t column) { return kSlotOpen + std::to_string(column) + kSlotClose; }

bool HoldsMarkerByte(std::string_view s) {
  return s.find(kSlotOpen) != std::string_view::npos || s.find(kSlotClose) != std::string_view::npos;
}

// Blanks, CR and LF around the text are not part of a value's meaning.
std::string_view TrimView(std::string_view s) {
  // Any byte up to the blank counts, so tabs and other control bytes are trimmed too; an all-blank
  // text gives an empty view.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool EqualsAnyIgnoreCase(std::string_view s, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (SameText(s, w)) return true;
  return false;
}

// Whether escaping can change the text: every dialect escapes only quotes
// and backslashes. (One memchr per character, not per character pair.)
bool NeedsEscape(std::string_view s) {
  return s.find('\'') != std::string_view::npos || s.find('\\') != std::string_view::npos;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The general floating-point text of a plain decimal that needs no
// conversion: [-]digits[.digits] of at most 15 significant digits and not
// below 0.00001, where that text is the number without trailing fraction
// zeros. False when the long way must decide.
bool CanonicalDecimal(std::string_view s, std::string& out) {
  // Worked cases: "-12.5000" drops its fraction zeros to give "-12.5" (3 significant digits);
  // "12.000" gives "12" with no point; "0.000012" has 4 leading fraction zeros and gives itself;
  // "-0.0" gives "0".
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  const size_t intStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  const size_t intEnd = i;
  // Rejects an empty integer part (".5", "-") and leading zeros ("007"), whose general form would
  // differ from the text.
  if (intEnd == intStart || (intEnd - intStart > 1 && s[intStart] == '0')) return false;
  size_t fracStart = intEnd, fracEnd = intEnd;
  if (i < s.size() && s[i] == '.') {
    fracStart = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    fracEnd = i;
    if (fracEnd == fracStart) return false;
  }
  if (i != s.size()) return false;
  while (fracEnd > fracStart && s[fracEnd - 1] == '0') --fracEnd;
  const bool intZero = intEnd - intStart == 1 && s[intStart] == '0';
  size_t significant = intZero ? 0 : intEnd - intStart;
  if (intZero) {
    size_t firstNonZero = fracStart;
    while (firstNonZero < fracEnd && s[firstNonZero] == '0') ++firstNonZero;
    if (firstNonZero == fracEnd) {
      out = "0";
      return true;
    }
    // "0.0000012" has 5 zeros after the point and is left to the long way.
    if (firstNonZero - fracStart >= 5) return false;  // below 0.00001: exponent form
    significant = fracEnd - firstNonZero;
  } else {
    significant += fracEnd - fracStart;
  }
  if (significant > 15) return false;
  // The sign is kept because the copy starts at 0, not at intStart.
  out.assign(s.substr(0, intEnd));
  if (fracEnd > fracStart) {
    out += '.';
    out.append(s.substr(fracStart, fracEnd - fracStart));
  }
  return true;
}

// Code points, not bytes, so a name outside ASCII is never cut inside a
// character.
std::string FirstCodePoints(const std::string& s, size_t count) {
  // Each step skips the lead byte and then any continuation bytes (10xxxxxx), so a count of 28
  // takes 28 whole characters.
  size_t i = 0, n = 0;
  while (i < s.size() && n < count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  return s.substr(0, i);
}

// Counts only the bytes that are not continuation bytes, one per character of valid UTF-8.
size_t CodePointCount(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

// "Order Date/Time": the blank becomes "_", giving "Order_Date/Time", which is cut at the slash to
// yield "p_Order_Date_0".
std::string TSqlCreator::MakeParamName(const std::string& columnName) {
  static constexpr std::string_view kToUnderscore = " .-:\"\\?|`~!@#$%^&*()[]<>'";
  std::string s;
  s.reserve(columnName.size());
  for (char c : columnName) {
    if (c == '\r' || c == '\n') continue;
    s += kToUnderscore.find(c) != std::string_view::npos ? '_' : c;
  }
  // "/" is not in the replacement set, so it survives the loop and is cut here.
  const size_t slash = s.find('/');
  if (slash != std::string::npos) s.erase(slash);
  return FirstCodePoints("p_" + s, 28) + "_0";
}

std::string TSqlCreator::NextParamName(const std::string& name) {
  // A name of up to 26 characters just gains a suffix: "p_a_b_0" becomes "p_a_b_0_1".
  if (CodePointCount(name) <= 26) return name + "_1";
  const std::string head = FirstCodePoints(name, 26);
  const std::string rest = name.substr(head.size());
  if (rest.size() > 1 && rest[0] == '_') {
    // A suffix counts only in its plain form, so "_7" becomes "_8", while "_07" or "_x" falls
    // through to "_1".
    if (auto n = TryStrToInt64(rest.substr(1)); n && *n >= 0 && IntToStr(*n) == rest.substr(1))
      return head + "_" + IntToStr(*n + 1);
  }
  return head + "_1";
}

void TSqlCreator::SetDecimalSeparator(char separator) { numberParser_ = TNumberFormatParser(separator); }

void TSqlCreator::ClassifyColumns() {
  TTableStruct& st = *tableStruct_;
  // If any source column has a numeric field type, field types decide numeric-ness for every
  // column. Otherwise the structure's NumericColumns list decides, by name.
  bool anySourceNumeric = false;
  for (TFieldType t : sourceTypes_) anySourceNumeric = anySourceNumeric || IsNumericFieldType(t);
  columns_.clear();
  columns_.resize(static_cast<size_t>(st.ColumnNames.Count()));
  for (size_t i = 0; i < columns_.size(); ++i) {
    TColumn& c = columns_[i];
    c.Name = st.ColumnNames[static_cast<int>(i)];
    if (HoldsMarkerByte(c.Name)) throw EConvertError("Invalid control character in column name: " + c.Name);
    c.ParamName = MakeParamName(c.Name);
    // Checks only earlier columns, so the first of two clashing names keeps its form: "a b" and
    // "a-b" both give "p_a_b_0", and the second becomes "p_a_b_0_1".
    for (;;) {
      bool taken = false;
      for (size_t k = 0; k < i && !taken; ++k) taken = columns_[k].ParamName == c.ParamName;
      if (!taken) break;
      c.ParamName = NextParamName(c.ParamName);
    }
    c.SourceType = i < sourceTypes_.size() ? sourceTypes_[i] : ftUnknown;
    c.DateFormat = st.DateFormats.Values(c.Name);
    // A number of the source (a bigint 20240131) may look like a date in the
    // sample; its type says what it is.
    c.IsDate = !c.DateFormat.empty() && !IsNumericFieldType(c.SourceType);
    const int nullIf = st.NullIfs.IndexOfName(c.Name);
    // A NullIf entry with an empty value counts as no NullIf.
    c.HasNullIf = nullIf >= 0 && !st.NullIfs.ValueFromIndex(nullIf).empty();
    if (c.HasNullIf) c.NullIf = st.NullIfs.ValueFromIndex(nullIf);
    c.IsNumeric = anySourceNumeric ? IsNumericFieldType(c.SourceType) : st.NumericColumns.IndexOf(c.Name) >= 0;
    // Reset so the number format is detected afresh from this build's first value.
    c.NumberFormat = nfUndefined;
  }
}

// Gives ":" + placeholder unchanged when the dialect needs no conversion function, or when the
// format is empty or "auto detect". Otherwise it gives a function call around the placeholder,
// which BuildTemplate splits into DatePrefix and DateSuffix.
std::string TSqlCreator::DateExpression(const TColumn& c) const {
  const std::string param = ":" + c.ParamName;
  if (!helper_->NeedStringToDateFunction()) return param;
  const std::string f = tableStruct_->DateParser().ToDBFunctionFormat(c.DateFormat, ftDateTime);
  if (f.empty() || LowerCase(f) == "auto detect") return param;
  // An expression from the parser carries its own, already escaped literals.
  if (f.find("ParamName") != std::string::npos) return ReplaceAll(f, "ParamName", param);
  // The bare format text goes inside a string literal of the statement.
  return helper_->GetStringToDateFunction(ftDateTime) + "(" + param + ",'" + helper_->EscapeString(f) + "')";
}

void TSqlCreator::BuildTemplate() {
  if (!tableStruct_) throw EConvertError("TSqlCreator.BuildTemplate: no table structure");
  TTableStruct& st = *tableStruct_;
  if (st.DBType().empty()) throw EConvertError("Choice DB Type");
  helper_ = NewDBHelper(st.DBType());
  // Cleared before the columns are classified, so formats are worked out again for this build.
  st.DateParser().ClearCaches();
  currentTimeExpr_ = LowerCase(helper_->GetCurrentTimeExpr());
  nationalLiterals_ = helper_->ClassName() == "TMsSqlDBHelper";
  ClassifyColumns();

  const std::string mode = LowerCase(st.Mode);
  std::string key;
  if (mode == "update" || mode == "upsert") {
    for (const TColumn& c : columns_)
      if (!st.UpdateKey.empty() && SameText(c.Name, Trim(st.UpdateKey))) key = c.Name;
    if (key.empty()) throw EConvertError("The update key Must in selected Destination Columns");
  }
  // A marker byte in the table or schema name would be read as a slot by SplitTemplate.
  if (HoldsMarkerByte(st.Schema) || HoldsMarkerByte(st.Table))
    throw EConvertError("Invalid control character in table name: " + st.Table);

  // The statement is put together with a marker in every slot, then split.
  std::vector<std::string> names, exprs;
  for (size_t i = 0; i < columns_.size(); ++i) {
    TColumn& c = columns_[i];
    names.push_back(c.Name);
    // Every dialect, upsert included, gets markers instead of values, so SplitTemplate finds the
    // slots however the helper arranges the statement.
    exprs.push_back(SlotMarker(i));
    c.DatePrefix.clear();
    c.DateSuffix.clear();
    if (c.IsDate) {
      const std::string expr = DateExpression(c);
      const size_t at = expr.find(":" + c.ParamName);
      c.DatePrefix = expr.substr(0, at);
      // The split point comes from the first ":" + placeholder in the expression; the +1 skips the
      // colon.
      c.DateSuffix = expr.substr(at + c.ParamName.size() + 1);
    }
  }
  const std::string table = helper_->QualifiedName(st.Schema, st.Table);
  std::string marked;
  // The key column is kept out of the set list and used only in the where clause.
  if (mode == "update") {
    marked = "update " + table + " set ";
    bool first = true;
    size_t keyIndex = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (SameText(columns_[i].Name, key)) {
        keyIndex = i;
        continue;
      }
      if (!first) marked += ",";
      first = false;
      marked += helper_->QuoteName(columns_[i].Name) + "=" + exprs[i];
    }
    marked += "\r\nwhere " + helper_->QuoteName(key) + "=" + exprs[keyIndex] + " ";
  } else if (mode == "upsert") {
    marked = helper_->GetUpsertSql(st.Schema, st.Table, exprs, names, key);
  } else {
    // Any other mode text builds an insert.
    marked = "insert into " + table + " (" + helper_->QuoteNameList(names) + ") \r\n  values (" +
             JoinList(exprs, ",") + ") ";
  }
  marked += ";\r\n";
  SplitTemplate(marked);

  template_.clear();
  for (const TPiece& p : pieces_) {
    template_ += p.Text;
    // The template shows each slot as its ParamExpression, so date columns appear inside their
    // conversion call.
    if (p.Column >= 0) template_ += ParamExpression(p.Column);
  }
  // Starts with every slot unset, so a statement taken before any SetValue renders null in each
  // slot.
  StartRecord();
}

// "values (\x010\x02,\x011\x02) ;" gives the pieces ("values (", 0), (",", 1) and (") ;", -1). The
// last piece is always pushed, even when its text is empty.
void TSqlCreator::SplitTemplate(const std::string& marked) {
  pieces_.clear();
  TPiece piece;
  size_t i = 0;
  while (i < marked.size()) {
    const size_t open = marked.find(kSlotOpen, i);
    if (open == std::string::npos) {
      piece.Text.append(marked, i, std::string::npos);
      break;
    }
    piece.Text.append(marked, i, open - i);
    const size_t close = marked.find(kSlotClose, open);
    piece.Column = StrToInt(marked.substr(open + 1, close - open - 1));
    pieces_.push_back(std::move(piece));
    piece = TPiece();
    i = close + 1;
  }
  pieces_.push_back(std::move(piece));
}

std::string TSqlCreator::ParamExpression(int column) const {
  // at() throws for a column outside the template.
  const TColumn& c = columns_.at(static_cast<size_t>(column));
  return c.DatePrefix + ":" + c.ParamName + c.DateSuffix;
}

std::string TSqlCreator::DeleteStatement() const {
  return "delete from " + helper_->QualifiedName(tableStruct_->Schema, tableStruct_->Table) + ";\r\n";
}

void TSqlCreator::StartRecord() {
  for (TColumn& c : columns_) c.Set = false;
}

void TSqlCreator::AppendTextLiteral(std::string& out, std::string_view value) const {
  // The N prefix is added only when the helper is the SQL Server one and the value has a byte
  // above ASCII.
  if (nationalLiterals_ && !IsAscii(value)) out += 'N';
  out += '\'';
  // Every dialect's escaping only touches quotes and backslashes: a value
  // without them is its own escaped text.
  if (!NeedsEscape(value))
    out.append(value);
  else
    out += helper_->EscapeString(std::string(value));
  out += '\'';
}

void TSqlCreator::SetValue(int column, std::string_view value) {
  if (column < 0 || column >= static_cast<int>(columns_.size()))
    throw EConvertError("List index out of bounds (" + IntToStr(column) + ")");
  TColumn& c = columns_[static_cast<size_t>(column)];
  c.Set = true;
  std::string& out = c.Rendered;
  out.clear();

  // NullIf is a plain text compared without regard to case.
  if (c.HasNullIf && SameText(value, c.NullIf)) value = "null";

  // Cleaning: "'&" loses its quote and each line break becomes a blank.
  if (value.find('\r') != std::string_view::npos || value.find('\n') != std::string_view::npos ||
      value.find('&') != std::string_view::npos) {
    // value now points into scratch_, so it stays valid only until the next SetValue.
    scratch_.assign(value);
    size_t at = 0;
    while ((at = scratch_.find("'&", at)) != std::string::npos) scratch_.erase(at, 1);
    std::replace(scratch_.begin(), scratch_.end(), '\r', ' ');
    std::replace(scratch_.begin(), scratch_.end(), '\n', ' ');
    value = scratch_;
  }
  // Comparisons use the trimmed text, but text literals and date conversion get the untrimmed
  // value, so blanks around text survive.
  const std::string_view r = TrimView(value);

  if (c.IsDate) {
    if (EqualsAnyIgnoreCase(r, {"", "null", "n/a", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
                                "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"})) {
      out = "null";
      return;
    }
    // A value matching the dialect's current-time expression, in any case, is written bare in the
    // lower-cased form.
    if (!currentTimeExpr_.empty() && SameText(r, currentTimeExpr_)) {
      out = currentTimeExpr_;
      return;
    }
    // The date is rewritten from the raw text; only the result is escaped.
    const std::string& converted = tableStruct_->DateParser().ConvertValue(value, c.DateFormat);
    // The literal takes the placeholder's place inside the conversion call: DatePrefix +
    // 'converted' + DateSuffix.
    out += c.DatePrefix;
    out += '\'';
    if (!NeedsEscape(converted))
      out += converted;
    else
      out += helper_->EscapeString(converted);
    out += '\'';
    out += c.DateSuffix;
    return;
  }
  if (c.IsNumeric) {
    RenderNumber(c, r);
    return;
  }
  if (SameText(r, "null")) {
    out = "null";
    return;
  }
  AppendTextLiteral(out, value);
}

void TSqlCreator::RenderNumber(TColumn& c, std::string_view r) {
  std::string& out = c.Rendered;
  std::string_view v = r;
  // Only the text inside the first parentheses is used: "(12.5)" gives "12.5", and an unclosed "("
  // runs to the end.
  const size_t open = r.find('(');
  if (open != std::string_view::npos) {
    const size_t close = r.find(')', open + 1);
    v = TrimView(r.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  }
  if (EqualsAnyIgnoreCase(v, {"null", "n/a", "na", "nan", "-", "--", ""})) {
    out = "null";
    return;
  }
  // Detected once per column from its first non-null value and then kept for every later value.
  if (c.NumberFormat == nfUndefined) {
    c.NumberFormat = numberParser_.DetectNumberFormat(v, c.SourceType);
    GlobalLog().Debug("In TSqlCreator.ParseNumber, " + c.Name + " => " + std::string(NumberFormatName(c.NumberFormat)));
  }
  // When the fast path fails, out is left as it was and is overwritten below.
  if (c.NumberFormat == nfNormal && CanonicalDecimal(v, out)) return;
  // Anything that is not a plain number after normalising raises here, so
  // no text of the source ever reaches the statement unquoted.
  out = numberParser_.NormalizeNumberLiteral(v, c.NumberFormat);
}

const std::string& TSqlCreator::Statement() {
  statement_.clear();
  for (const TPiece& p : pieces_) {
    statement_ += p.Text;
    if (p.Column < 0) continue;
    const TColumn& c = columns_[static_cast<size_t>(p.Column)];
    // A slot not set since StartRecord becomes null; rendered text is inserted as it is and never
    // searched again.
    statement_ += c.Set ? std::string_view(c.Rendered) : std::string_view("null");
  }
  return statement_;
}

}  // namespace rowspill
