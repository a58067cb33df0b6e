/*
 * Converts date and time text between the layouts of the detection table and reads it into
 * TDateTimeValue. Construction builds tables once per dynamic type and shares them among
 * instances: row flags, a lower-cased notation-to-rows map, rewrite formats and format choices.
 * ConvertValue trims a value and resolves its format argument into an effective row, cached until
 * the argument text changes. It then runs the subclass Rewrite or the spreadsheet conversion, then
 * Prepare, all in the member buffer work_. TryParseDateTime resolves a row, reads its capture
 * groups by role and validates the result; ParseDateTime throws only for out-of-range values.
 */
#include "parsing/DateFormatParser.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>

#include "base/Errors.h"
#include "parsing/DateFormatTable.h"
#include "parsing/Regex.h"
#include "parsing/TextUtil.h"

namespace rowspill {

namespace {

// What a capture group of a table pattern holds; None groups are matched but never read.
enum class TRole : unsigned char { None, Year4, Year2, Month, MonthName, Day, Hour, Minute, Second, Fraction };

// Named tokens are checked first; any other token containing an upper-case F counts as a fraction.
TRole RoleOfToken(std::string_view token) {
  if (token == "YEAR_4_REG") return TRole::Year4;
  if (token == "YEAR_2_REG") return TRole::Year2;
  if (token == "MONTH_D_REG" || token == "MONTH_D_2_REG") return TRole::Month;
  if (token == "MONTH_W_REG") return TRole::MonthName;
  if (token == "DAY_REG" || token == "DAY_2_REG") return TRole::Day;
  if (token == "HOUR_REG") return TRole::Hour;
  if (token == "MINUTE_REG") return TRole::Minute;
  if (token == "SECOND_REG") return TRole::Second;
  if (token.find('F') != std::string_view::npos) return TRole::Fraction;
  return TRole::None;
}

// "(\d)" or "(\d{n})": a run of digits of one fixed length.
bool IsDigitRunGroup(std::string_view group) {
  if (group == R"((\d))") return true;
  // The shortest braced form is seven characters, as in "(\d{3})", whose count text "3" lies
  // between the four-character prefix and the two-character suffix.
  if (group.size() < 7 || group.substr(0, 4) != R"((\d{)" || group.substr(group.size() - 2) != "})") return false;
  return text::IsDigits(group.substr(4, group.size() - 6), 1, 2);
}

// The role of every capture group of every table row, found by looking the
// pattern's groups up in the token table.
struct TGroupRoles {
  std::vector<std::vector<TRole>> Rows;

  // Only innermost groups get a role, so the role list follows the order of the groups that carry
  // a field. A group's text is matched against the token fragments ignoring case, and a group with
  // no matching fragment gets None.
  TGroupRoles() {
    for (const TDateFormatEntry& e : DateFormatTable()) {
      std::vector<TRole> roles;
      std::string_view p = e.Pattern;
      for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '(') continue;
        std::size_t close = p.find(')', i + 1);
        // An unclosed parenthesis ends the scan of this row.
        if (close == std::string_view::npos) break;
        // An outer group is skipped at its opening; the scan goes on and picks up the inner group
        // on a later pass.
        if (p.substr(i + 1, close - i - 1).find('(') != std::string_view::npos) continue;
        std::string_view group = p.substr(i, close - i + 1);
        TRole role = TRole::None;
        for (const TDateTokenEntry& t : DateTokenTable()) {
          if (text::EqualsIgnoreCase(t.Fragment, group)) {
            role = RoleOfToken(t.Token);
            break;
          }
        }
        // Digits right after the seconds are a fraction, whatever their
        // count; the two- and four-digit forms would otherwise be read as a
        // year (a year later on, as in "... TZR yyyy", stays one).
        if (!roles.empty() && roles.back() == TRole::Second && IsDigitRunGroup(group)) role = TRole::Fraction;
        roles.push_back(role);
        // Continue after the group so its characters are not scanned again.
        i = close;
      }
      // This layout's pattern puts its two-digit field first, but the name (and
      // every rewrite of it) reads day-month-year.
      if (e.Name == "dd-mm-yy hh24:mi" && roles.size() >= 3) {
        roles[0] = TRole::Day;
        roles[2] = TRole::Year2;
      }
      // Rows is indexed like DateFormatTable(); ReadFields relies on that.
      Rows.push_back(std::move(roles));
    }
  }
};

const TGroupRoles& GroupRoles() {
  // Built on first use; C++ makes the initialisation of a function-local static run once, even
  // with several threads.
  static const TGroupRoles roles;
  return roles;
}

const TRegex& FractionPattern() {
  // Group 1 is a colon or point with one to nine digits at the end, allowing a blank and AM/PM
  // letters after it: "10:20:30.123 PM" loses ".123".
  static const TRegex re(R"RX(([\:|\.]\d{1,9})\s?[A|a|P|p]?[M|m]?$)RX");
  return re;
}

const TRegex& TimeZonePattern() {
  // A trailing offset with an optional sign, hours up to 24 and optional minutes, as in "+05:30"
  // or "-3".
  static const TRegex re(R"RX([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX");
  return re;
}

bool ParseSmallInt(std::string_view s, int& out) {
  // Only digit text passes, so signs and blanks fail; the length bound keeps from_chars within
  // int.
  if (!text::IsDigits(s, 1, 9)) return false;
  out = 0;
  std::from_chars(s.data(), s.data() + s.size(), out);
  return true;
}

// Milliseconds of a fraction text, scaled by its number of digits.
int FractionToMilliseconds(std::string_view digits) {
  int ms = 0;
  // Only the first three digits count and missing ones become zero: "5" gives 500, "12" gives 120,
  // "123456" gives 123, truncated and not rounded.
  for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  return ms;
}

// A spreadsheet serial number; "." and the given separator both count as the
// decimal point.
bool ParseSerialNumber(std::string_view text, char separator, double& out) {
  std::string_view t = text::Trim(text);
  // The 64-character limit keeps the copy inside buf.
  if (t.empty() || t.size() > 64) return false;
  char buf[65];
  std::size_t n = 0;
  for (char c : t) buf[n++] = (c == separator) ? '.' : c;
  const char* begin = buf;
  // std::from_chars rejects a leading plus sign, so it is skipped here; the whole text must still
  // be consumed.
  if (*begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, buf + n, out);
  return ec == std::errc() && ptr == buf + n && std::isfinite(out);
}

// Serial number -> date and time; false beyond the years 1..9999.
bool SerialToDateTime(double serial, TDateTimeValue& v) {
  if (!(serial > -700000.0 && serial < 2958466.0)) return false;
  double whole = std::trunc(serial);
  double fraction = std::fabs(serial - whole);
  int64_t day = static_cast<int64_t>(whole);
  // The fraction is rounded to whole milliseconds. One that rounds up to a full day carries into
  // the day: 1.9999999999 gives day 2 at 00:00:00.000.
  int64_t ms = std::llround(fraction * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    day += serial >= 0 ? 1 : -1;
  }
  SerialDayToDate(day, v.Year, v.Month, v.Day);
  // For example 45000.75 gives 64800000 ms, that is 18:00:00.000.
  v.Hour = static_cast<int>(ms / 3600000);
  v.Minute = static_cast<int>(ms / 60000 % 60);
  v.Second = static_cast<int>(ms / 1000 % 60);
  v.Millisecond = static_cast<int>(ms % 1000);
  return v.Year >= 1 && v.Year <= 9999;
}

std::string ShortenForMessage(std::string_view value) {
  constexpr std::size_t kMax = 100;
  if (value.size() <= kMax) return std::string(value);
  return std::string(value.substr(0, kMax)) + "...";
}

}  // namespace

// Builds the tables at once, so virtual calls inside Build dispatch to this class.
TDateFormatParser::TDateFormatParser() : translator_(std::make_unique<TDateLocaleTranslator>()) { Build(); }

// Leaves tables_ empty until Build runs; ResolveIndex and ConvertValue dereference tables_, so
// Build must come first.
TDateFormatParser::TDateFormatParser(TDeferBuild)
    : translator_(std::make_unique<TDateLocaleTranslator>()) {}

TDateFormatParser::~TDateFormatParser() = default;

// Tables are cached per dynamic type. They are built outside the lock, so two threads may both
// build for one type; emplace keeps the first, and the other instance keeps its own equal copy.
void TDateFormatParser::Build() {
  static std::mutex mutex;
  static std::map<std::type_index, std::shared_ptr<const TBuiltTables>> built;
  // Inside a constructor this is the class being constructed, whose
  // overrides the tables see.
  const std::type_index type(typeid(*this));
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = built.find(type); it != built.end()) tables_ = it->second;
  }
  if (!tables_) {
    tables_ = BuildTables();
    std::lock_guard<std::mutex> lock(mutex);
    built.emplace(type, tables_);
  }
  // Forces the next ConvertValue to resolve its format against the tables now held.
  formatResolved_ = false;
}

// Called from a constructor, so ToDBNotation and InitRewriteFormats dispatch to the class under
// construction. Rows sharing one notation are listed under it in table order; FormatChoices starts
// with kAutoDetect and keeps duplicate notations.
std::shared_ptr<const TDateFormatParser::TBuiltTables> TDateFormatParser::BuildTables() {
  auto tables = std::make_shared<TBuiltTables>();
  const auto table = DateFormatTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    TFormatInfo info = MakeInfo(table[i].Name);
    info.TableIndex = static_cast<int>(i);
    tables->TableInfos.push_back(std::move(info));
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    tables->NotationTable[text::LowerCase(ToDBNotation(table[i].Name))].push_back(static_cast<int>(i));
  }
  // building_ is set only while InitRewriteFormats runs, so AddRewriteFormat can write into the
  // tables being built and throws at any other time.
  building_ = tables.get();
  InitRewriteFormats();
  building_ = nullptr;
  tables->FormatChoices.emplace_back(kAutoDetect);
  for (const TDateFormatEntry& e : table) tables->FormatChoices.push_back(ToDBNotation(e.Name));
  return tables;
}

// Flags come from substrings of the name, matched with case except for MON: "dd-mon-yyyy
// hh24:mi:ss.fff" sets HasMON and HasF.
TDateFormatParser::TFormatInfo TDateFormatParser::MakeInfo(std::string_view name) const {
  TFormatInfo info;
  info.Name = std::string(name);
  info.HasF = text::Contains(name, "f");
  info.HasTZR = text::Contains(name, "TZR");
  info.HasISODate = text::Contains(name, "ISODate");
  info.HasDy = text::Contains(name, "dy");
  info.HasDyComma = text::Contains(name, "dy,");
  info.HasAM = text::Contains(name, "AM");
  info.HasMON = text::ContainsIgnoreCase(name, "MON");
  return info;
}

// Rewrite codes for table names go onto that row's info; other names go to OtherRewriteCodes,
// which ResolveFormat consults for ad hoc formats. A repeated non-table name keeps its last code.
void TDateFormatParser::AddRewriteFormat(std::string_view formatName, int code) {
  if (building_ == nullptr) throw std::logic_error("AddRewriteFormat outside InitRewriteFormats");
  building_->RewriteFormats.emplace_back(formatName);
  int index = DateFormatIndex(formatName);
  if (index >= 0) {
    building_->TableInfos[static_cast<std::size_t>(index)].RewriteCode = code;
  } else {
    building_->OtherRewriteCodes[std::string(formatName)] = code;
  }
}

void TDateFormatParser::SetTranslator(std::unique_ptr<TDateLocaleTranslator> translator) {
  // A null translator keeps the current one; the caches are cleared either way.
  if (translator) translator_ = std::move(translator);
  ClearCaches();
}

std::string TDateFormatParser::ToDBNotation(std::string_view formatName) const {
  return std::string(formatName);
}

std::string TDateFormatParser::ToDBFunctionFormat(std::string_view format, TFieldType) const {
  return std::string(format);
}

// The caches hold format names already found to use local month or AM/PM words.
void TDateFormatParser::ClearCaches() {
  monthCache_.clear();
  amPmCache_.clear();
}

std::string TDateFormatParser::DefaultFormat() const { return ToDBNotation("yyyy-mm-dd hh24:mi:ss"); }

std::string_view TDateFormatParser::DetectFormat(std::string_view value) {
  // Each detection starts with empty caches, so a format must show its local words again before
  // they are translated without checking.
  ClearCaches();
  return detector_.Detect(value);
}

std::string TDateFormatParser::DetectDBFormat(std::string_view value) {
  std::string notation = ToDBNotation(DetectFormat(value));
  // The comparison ignores case, so an undetectable value gives the default notation.
  if (text::EqualsIgnoreCase(notation, "CANNOT DETECT")) return DefaultFormat();
  return notation;
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, std::size_t column) {
  std::string answer = DefaultFormat();
  // The default is kept when there are no rows or the column lies beyond the first row.
  if (rows.empty() || column >= rows.front().size()) return answer;
  // Only the last usable text decides, so look from the end.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (column >= it->size()) continue;
    const std::string& v = (*it)[column];
    // Empty and "N/A" cells are skipped; the first usable cell from the end decides, so
    // ["2024-01-02"] then ["N/A"] gives the notation of the first row's layout.
    if (v.empty() || text::EqualsIgnoreCase(v, "N/A")) continue;
    std::string_view name = DetectFormat(v);
    if (text::EqualsIgnoreCase(name, kCannotDetect)) return answer;
    if (name != answer) answer = ToDBNotation(name);
    return answer;
  }
  return answer;
}

std::string TDateFormatParser::DetectColumnFormatName(const TSampleRows& rows, std::size_t column) {
  // Unlike DetectColumnFormat, "N/A" is not skipped and the table name is returned, not the
  // notation.
  if (rows.empty() || column >= rows.front().size()) return "CANNOT DETECT";
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (column >= it->size()) continue;
    const std::string& v = (*it)[column];
    if (v.empty()) continue;
    return std::string(DetectFormat(v));
  }
  return "CANNOT DETECT";
}

std::string TDateFormatParser::IsoFormatFor(std::string_view format) const {
  if (text::ContainsIgnoreCase(format, "ISODATE")) return ToDBNotation("yyyy-mm-ddThh24:mi:ss.fffTZR");
  return ToDBNotation(format);
}

// Order: a detection keyword detects from the value; an exact table name; a notation, taking the
// first of its rows whose pattern finds the value, else its first row; a table name ignoring case;
// otherwise -1.
int TDateFormatParser::ResolveIndex(std::string_view format, std::string_view value) const {
  if (text::EqualsIgnoreCase(format, kDetectPerRecord) || text::EqualsIgnoreCase(format, kAutoDetect)) {
    return detector_.DetectIndex(value);
  }
  int index = DateFormatIndex(format);
  if (index >= 0) return index;
  auto it = tables_->NotationTable.find(text::LowerCase(format));
  if (it != tables_->NotationTable.end()) {
    for (int candidate : it->second) {
      if (DateFormatPattern(static_cast<std::size_t>(candidate)).Search(value)) return candidate;
    }
    return it->second.front();
  }
  const auto table = DateFormatTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (text::EqualsIgnoreCase(table[i].Name, format)) return static_cast<int>(i);
  }
  return -1;
}

// Unlike ResolveIndex, a known notation is checked before a table name. Unknown text becomes ad
// hoc info built from the format itself, with a rewrite code only if AddRewriteFormat registered
// that exact name. effective_ then points into the shared tables or at adhocInfo_.
void TDateFormatParser::ResolveFormat(std::string_view format) {
  formatArg_.assign(format);
  formatResolved_ = true;
  perRecord_ = false;
  candidates_.clear();
  if (text::EqualsIgnoreCase(format, kDetectPerRecord)) {
    perRecord_ = true;
    return;
  }
  auto it = tables_->NotationTable.find(text::LowerCase(format));
  if (it != tables_->NotationTable.end()) {
    candidates_ = it->second;
    effective_ = &InfoForIndex(candidates_.front());
    return;
  }
  int index = DateFormatIndex(format);
  if (index >= 0) {
    effective_ = &InfoForIndex(index);
    return;
  }
  adhocInfo_ = MakeInfo(format);
  auto code = tables_->OtherRewriteCodes.find(adhocInfo_.Name);
  adhocInfo_.RewriteCode = code == tables_->OtherRewriteCodes.end() ? -1 : code->second;
  effective_ = &adhocInfo_;
}

// The result is a reference to work_ and stays valid only until the next call on this parser.
const std::string& TDateFormatParser::ConvertValue(std::string_view value, std::string_view format) {
  // Fixed-width character columns arrive padded with blanks; the padding is
  // not part of the date.
  value = text::Trim(value);
  work_.assign(value);
  // Blank input returns empty text without resolving the format.
  if (work_.empty()) return work_;
  // The cache is keyed on the exact format text, so the same format in other letter case resolves
  // again.
  if (!formatResolved_ || formatArg_ != format) ResolveFormat(format);
  if (perRecord_) {
    int index = detector_.DetectIndex(value);
    if (index >= 0) {
      effective_ = &InfoForIndex(index);
    } else {
      // An undetectable value gets info named kCannotDetect, which sets none of the flags, so no
      // flag-driven step applies.
      adhocInfo_ = MakeInfo(kCannotDetect);
      effective_ = &adhocInfo_;
    }
  } else if (candidates_.size() > 1) {
    // A notation several layouts share: the first layout the value has.
    effective_ = &InfoForIndex(candidates_.front());
    for (int candidate : candidates_) {
      if (DateFormatPattern(static_cast<std::size_t>(candidate)).Search(value)) {
        effective_ = &InfoForIndex(candidate);
        break;
      }
    }
  }
  // Reset before Rewrite, which may strip the zone itself; StripTimeZone then skips.
  zoneStripped_ = false;
  const TFormatInfo& info = *effective_;
  if (info.RewriteCode >= 0) {
    Rewrite();
  } else if (info.Name == "Excel DateTime" || info.Name == "Excel Date" || info.Name == "Excel Time") {
    ExcelNumberToText();
  }
  Prepare();
  return work_;
}

void TDateFormatParser::ExcelNumberToText() {
  double serial = 0;
  // Text that is no number is left as it is rather than turned into a date.
  if (!ParseSerialNumber(work_, decimalSeparator_, serial)) return;
  TDateTimeValue v;
  if (!SerialToDateTime(serial, v)) return;
  // work_ still holds the original text here, so the point check sees the input.
  bool hasPoint = work_.find('.') != std::string::npos || work_.find(decimalSeparator_) != std::string::npos;
  // Below 1 only the time is kept: "0.5" gives "12:00:00"; "45000" without a point gives the date
  // only.
  if (serial < 1) {
    work_ = FormatDateTime("hh:nn:ss", v);
  } else if (hasPoint) {
    work_ = FormatDateTime("yyyy-mm-dd hh:nn:ss", v);
  } else {
    work_ = FormatDateTime("yyyy-mm-dd", v);
  }
}

bool TDateFormatParser::InCache(const std::vector<std::string>& cache, std::string_view name) const {
  for (const std::string& n : cache) {
    if (n == name) return true;
  }
  return false;
}

// ---- preparation steps -------------------------------------------------

void TDateFormatParser::StripFraction() {
  const TFormatInfo& info = Effective();
  // Only formats with f or ISODate lose their fraction: "2024-01-02 10:20:30.123" becomes
  // "2024-01-02 10:20:30".
  if (!info.HasF && !info.HasISODate) return;
  TRegexMatch m;
  if (FractionPattern().Search(work_, m) && m.IsSet(1)) work_.erase(m.Start(1), m.End(1) - m.Start(1));
}

void TDateFormatParser::StripTimeZoneAlways() {
  TRegexMatch m;
  if (TimeZonePattern().Search(work_, m)) {
    work_.erase(m.Start(0), m.End(0) - m.Start(0));
    work_.resize(text::TrimRight(work_).size());
  }
  // After any offset, a trailing "GMT" or "UTC" word, matched with case, is dropped with the
  // blanks before it.
  for (std::string_view word : {std::string_view("GMT"), std::string_view("UTC")}) {
    if (work_.size() >= word.size() && std::string_view(work_).substr(work_.size() - word.size()) == word) {
      work_.resize(work_.find(word));
      work_.resize(text::TrimRight(work_).size());
    }
  }
}

void TDateFormatParser::StripTimeZone() {
  const TFormatInfo& info = Effective();
  // Skipped when a rewrite already stripped the zone or the format has no zone part.
  if (zoneStripped_ || (!info.HasTZR && !info.HasISODate)) return;
  StripTimeZoneAlways();
}

void TDateFormatParser::UnwrapIsoDate() {
  // Keeps only the text between ISODate(" and the next "); work_ is left as it is if either is
  // missing.
  if (!Effective().HasISODate) return;
  constexpr std::string_view open = "ISODate(\"";
  std::size_t start = work_.find(open);
  if (start == std::string::npos) return;
  start += open.size();
  std::size_t end = work_.find("\")", start);
  if (end == std::string::npos) return;
  work_ = work_.substr(start, end - start);
}

void TDateFormatParser::ReplaceT() {
  // Only the first T is replaced, the date-time separator of ISO text.
  std::size_t pos = work_.find('T');
  if (pos != std::string::npos) work_[pos] = ' ';
}

void TDateFormatParser::StripTrailingZ() {
  if (!work_.empty() && work_.back() == 'Z') work_.pop_back();
}

void TDateFormatParser::StripWeekday() {
  const TFormatInfo& info = Effective();
  if (!info.HasDy) return;
  // A rewrite may already have dropped the comma after the weekday; then the
  // weekday ends at the first blank as in the forms without a comma.
  std::size_t pos = info.HasDyComma ? work_.find(',') : std::string::npos;
  if (pos == std::string::npos) pos = work_.find(' ');
  if (pos == std::string::npos) return;
  std::string_view rest = text::Trim(std::string_view(work_).substr(pos + 1));
  // rest views work_, so it is copied into scratch_ and swapped instead of being assigned onto
  // itself.
  scratch_.assign(rest);
  work_.swap(scratch_);
}

void TDateFormatParser::LocalAmPmStep() {
  const TFormatInfo& info = Effective();
  // Once a format has shown a local AM/PM word, its later values are translated without checking,
  // until a detection or SetTranslator clears the cache.
  if (InCache(amPmCache_, info.Name) || (info.HasAM && translator_->HasLocalAmPm(work_))) {
    if (!InCache(amPmCache_, info.Name)) amPmCache_.push_back(info.Name);
    translator_->TranslateAmPm(work_);
  }
}

void TDateFormatParser::LocalMonthNamesStep() {
  const TFormatInfo& info = Effective();
  // Same caching as LocalAmPmStep, for month names.
  if (InCache(monthCache_, info.Name) || (info.HasMON && translator_->HasLocalMonthName(work_))) {
    if (!InCache(monthCache_, info.Name)) monthCache_.push_back(info.Name);
    translator_->TranslateMonthNames(work_);
  }
}

void TDateFormatParser::MonthNumbersStep() {
  if (Effective().HasMON) translator_->MonthNamesToNumbers(work_);
}

void TDateFormatParser::TrimWork() {
  std::string_view t = text::Trim(work_);
  // Nothing to trim leaves work_ as it is, with no copy made.
  if (t.size() == work_.size()) return;
  scratch_.assign(t);
  work_.swap(scratch_);
}

// ---- reading fields ----------------------------------------------------

TDateFormatParser::TDateFields TDateFormatParser::ReadFields(std::string_view text, int tableIndex) const {
  // An unmatched result is returned for a negative index or when the pattern does not find the
  // text; the fields view text, which must outlive them.
  TDateFields f;
  if (tableIndex < 0) return f;
  TRegexMatch m;
  if (!DateFormatPattern(static_cast<std::size_t>(tableIndex)).Search(text, m)) return f;
  f.Matched = true;
  const std::vector<TRole>& roles = GroupRoles().Rows[static_cast<std::size_t>(tableIndex)];
  bool hourSeen = false;
  bool minuteSeen = false;
  // Groups beyond the role list or the match's group count are ignored, and unset optional groups
  // are skipped.
  for (std::size_t k = 1; k <= roles.size() && k <= m.GroupCount; ++k) {
    if (!m.IsSet(k)) continue;
    std::string_view g = text::Trim(m.Group(text, k));
    switch (roles[k - 1]) {
      case TRole::Year4:
      case TRole::Year2:
        f.Year = g;
        f.YearIsTwoDigit = roles[k - 1] == TRole::Year2;
        f.YearStart = m.Start(k);
        break;
      case TRole::Month:
        f.Month = g;
        f.MonthIsName = false;
        break;
      case TRole::MonthName:
        f.Month = g;
        f.MonthIsName = true;
        break;
      case TRole::Day:
        f.Day = g;
        break;
      case TRole::Hour:
        // Hour and minute fragments recur in time-zone offsets.
        if (!hourSeen) {
          f.Hour = g;
          f.TimeEnd = m.End(k);
          hourSeen = true;
        }
        break;
      case TRole::Minute:
        if (!minuteSeen) {
          f.Minute = g;
          f.TimeEnd = m.End(k);
          minuteSeen = true;
        }
        break;
      // Seconds and fraction take the last matching group, while hour and minute take the first;
      // TimeEnd ends up after the last time field read.
      case TRole::Second:
        f.Second = g;
        f.TimeEnd = m.End(k);
        break;
      case TRole::Fraction:
        f.Fraction = g;
        f.TimeEnd = m.End(k);
        break;
      case TRole::None:
        break;
    }
  }
  return f;
}

// ---- reading values ----------------------------------------------------

TDateParseStatus TDateFormatParser::TryParseDateTime(std::string_view value, std::string_view format,
                                                     TDateTimeValue& result) {
  value = text::Trim(value);
  int index = ResolveIndex(format, value);
  if (index < 0) return TDateParseStatus::NoMatch;
  std::string_view name = DateFormatTable()[static_cast<std::size_t>(index)].Name;
  // The wrapper must start the text, ignoring case, and end with a closing parenthesis; quotes
  // around the inner text are optional.
  if (name == "ISODate") {
    // ISODate("...") wraps a date of its own layout.
    std::string_view v = text::Trim(value);
    std::size_t open = text::FindIgnoreCase(v, "ISODate(");
    if (open != 0) return TDateParseStatus::NoMatch;
    // 8 is the length of "ISODate(".
    std::string_view inner = v.substr(8);
    if (inner.empty() || inner.back() != ')') return TDateParseStatus::NoMatch;
    inner.remove_suffix(1);
    inner = text::Trim(inner);
    if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front()) {
      inner = inner.substr(1, inner.size() - 2);
    }
    int innerIndex = detector_.DetectIndex(inner);
    // An inner ISODate is refused, so the recursion below goes only one level deep.
    if (innerIndex < 0 || DateFormatTable()[static_cast<std::size_t>(innerIndex)].Name == "ISODate") {
      return TDateParseStatus::NoMatch;
    }
    return TryParseDateTime(inner, DateFormatTable()[static_cast<std::size_t>(innerIndex)].Name, result);
  }
  if (name == "Excel DateTime" || name == "Excel Date" || name == "Excel Time") {
    double serial = 0;
    // Checked again because ResolveIndex can return a notation's first row without a match.
    if (!DateFormatPattern(static_cast<std::size_t>(index)).Search(value)) return TDateParseStatus::NoMatch;
    if (!ParseSerialNumber(value, decimalSeparator_, serial)) return TDateParseStatus::NoMatch;
    TDateTimeValue v;
    if (!SerialToDateTime(serial, v)) return TDateParseStatus::OutOfRange;
    result = v;
    return TDateParseStatus::Parsed;
  }
  TDateFields f = ReadFields(value, index);
  if (!f.Matched) return TDateParseStatus::NoMatch;
  TDateTimeValue v;
  if (!f.Year.empty()) {
    if (!ParseSmallInt(f.Year, v.Year)) return TDateParseStatus::OutOfRange;
    // Two-digit years always fall in this century: "24" gives 2024 and "99" gives 2099.
    if (f.YearIsTwoDigit) v.Year += 2000;
  }
  if (!f.Month.empty()) {
    if (f.MonthIsName) {
      // A month name must translate to plain digits, otherwise the value is out of range.
      std::string number = translator_->MonthNamesToNumbers(f.Month);
      if (!ParseSmallInt(number, v.Month)) return TDateParseStatus::OutOfRange;
    } else if (!ParseSmallInt(f.Month, v.Month)) {
      return TDateParseStatus::OutOfRange;
    }
  }
  if (!f.Day.empty() && !ParseSmallInt(f.Day, v.Day)) return TDateParseStatus::OutOfRange;
  if (!f.Hour.empty() && !ParseSmallInt(f.Hour, v.Hour)) return TDateParseStatus::OutOfRange;
  if (!f.Minute.empty() && !ParseSmallInt(f.Minute, v.Minute)) return TDateParseStatus::OutOfRange;
  if (!f.Second.empty() && !ParseSmallInt(f.Second, v.Second)) return TDateParseStatus::OutOfRange;
  if (!f.Fraction.empty()) {
    // A fraction of any digit count is accepted; only its first three digits count.
    if (!text::IsDigits(f.Fraction, 1, 64)) return TDateParseStatus::OutOfRange;
    v.Millisecond = FractionToMilliseconds(f.Fraction);
  }
  if (text::Contains(name, "AM")) {
    // 12 AM is midnight; PM adds 12 to the hours 1 to 11.
    if (text::ContainsIgnoreCase(value, "PM")) {
      if (v.Hour >= 1 && v.Hour <= 11) v.Hour += 12;
    } else if (text::ContainsIgnoreCase(value, "AM") && v.Hour == 12) {
      v.Hour = 0;
    }
  }
  // Field values such as month 13 or hour 25 fail here even though they were read as numbers.
  if (!IsValidDateTime(v)) return TDateParseStatus::OutOfRange;
  result = v;
  return TDateParseStatus::Parsed;
}

TDateTimeValue TDateFormatParser::ParseDateTime(std::string_view value, std::string_view format) {
  TDateTimeValue v;
  // Unmatched text gives a default-constructed value without an exception; only out-of-range text
  // throws, with the value cut to 100 characters in the message.
  switch (TryParseDateTime(value, format, v)) {
    case TDateParseStatus::Parsed:
      return v;
    case TDateParseStatus::NoMatch:
      return TDateTimeValue{};
    case TDateParseStatus::OutOfRange:
      break;
  }
  throw EConvertError("'" + ShortenForMessage(value) + "' is not a valid date and time");
}

}  // namespace rowspill
