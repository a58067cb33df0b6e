/*
 * Fits date and time text to each database's own notation. There is one parser class each for SQL
 * Server, Access, DBF, DB2, MySQL, Oracle, PostgreSQL and SQLite, all derived from
 * TDateFormatParser. Each class can turn a format name into the server's notation or function
 * text, and registers format names with a rewrite code through AddRewriteFormat. Rewrite then
 * reshapes Work() according to Effective().RewriteCode, and Prepare runs base-class steps in a
 * fixed order. Constructors pass TDeferBuild and call Build() themselves, because from a base
 * constructor a virtual call never reaches a derived override. A name table at the end builds a
 * parser from a class name or a database type.
 */
#include "parsing/DatabaseDateFormatParsers.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "parsing/DateFormatTable.h"
#include "parsing/TextUtil.h"

namespace rowspill {

namespace {

// ---- text pieces -------------------------------------------------------

// Splits at runs of blanks, ignoring leading blanks; the last piece keeps the
// rest of the text (trimmed).
std::size_t SplitBlanks(std::string_view s, std::string_view* parts, std::size_t maxParts) {
  // Example: "  25  Dec 2020 10:20" with maxParts 3 gives "25", "Dec" and "2020 10:20". It returns
  // fewer than maxParts when the text runs out.
  std::size_t n = 0;
  std::size_t i = 0;
  while (n < maxParts) {
    while (i < s.size() && text::IsBlank(s[i])) ++i;
    if (i >= s.size()) break;
    if (n + 1 == maxParts) {
      parts[n++] = text::Trim(s.substr(i));
      break;
    }
    std::size_t j = i;
    while (j < s.size() && !text::IsBlank(s[j])) ++j;
    parts[n++] = s.substr(i, j - i);
    i = j;
  }
  return n;
}

// Text before the first blank and text after it (empty when there is none).
void SplitDatePart(std::string_view s, std::string_view& date, std::string_view& rest) {
  // Splits at the first single space only, not at a tab; with no space, the whole text is the date
  // and rest is empty.
  std::size_t pos = s.find(' ');
  if (pos == std::string_view::npos) {
    date = s;
    rest = {};
  } else {
    date = s.substr(0, pos);
    rest = s.substr(pos + 1);
  }
}

void AppendPad2(std::string& out, std::string_view field) {
  // Only a lone digit is padded: "5" becomes "05", while "Dec" and "" stay as they are.
  if (field.size() == 1 && text::IsDigit(field[0])) out.push_back('0');
  out.append(field);
}

bool IsDayOrMonth(std::string_view s) { return text::IsDigits(s, 1, 2); }

// The fields a, b, c of a date split at 'sep', checked for the shape the
// format promises: two 1-2 digit fields and a year of 'yearDigits' digits at
// position 'yearAt' (0 or 2). Empty trailing pieces (as in "dd.mm.yyyy.") are
// allowed when 'allowTrailing'.
bool SplitDate(std::string_view date, char sep, int yearAt, std::size_t yearDigits, std::string_view& a,
               std::string_view& b, std::string_view& c, bool allowTrailing = false) {
  // Asking for up to four pieces lets a fourth one show, which rejects the text unless
  // allowTrailing is set and that piece is empty.
  std::string_view parts[4];
  std::size_t n = text::Split(date, sep, parts, 4);
  if (n == 4 && !(allowTrailing && parts[3].empty())) return false;
  if (n < 3) return false;
  a = parts[0];
  b = parts[1];
  c = parts[2];
  std::string_view year = yearAt == 0 ? a : c;
  std::string_view other1 = yearAt == 0 ? b : a;
  std::string_view other2 = yearAt == 0 ? c : b;
  return text::IsDigits(year, yearDigits, yearDigits) && IsDayOrMonth(other1) && IsDayOrMonth(other2);
}

// c-b-a with the day and month padded to two digits ("5/1/2020" -> 2020-01-05).
std::string YearFirst(std::string_view yearPrefix, std::string_view c, std::string_view b, std::string_view a) {
  // Example: YearFirst("", "2020", "1", "5") gives "2020-01-05".
  std::string r(yearPrefix);
  r.append(c);
  r.push_back('-');
  AppendPad2(r, b);
  r.push_back('-');
  AppendPad2(r, a);
  return r;
}

// b-a-prefix+c with padding: the month-first form of a day-month-year date.
std::string MonthFirst(std::string_view m, std::string_view d, std::string_view yearPrefix, std::string_view y) {
  // Example: MonthFirst("1", "5", "20", "21") gives "01-05-2021".
  std::string r;
  AppendPad2(r, m);
  r.push_back('-');
  AppendPad2(r, d);
  r.push_back('-');
  r.append(yearPrefix);
  r.append(y);
  return r;
}

// Changes only the first `count` matches at or after `start`; later ones stay.
void ReplaceNth(std::string& s, char from, char to, int count, std::size_t start = 0) {
  for (std::size_t i = start; i < s.size() && count > 0; ++i) {
    if (s[i] == from) {
      s[i] = to;
      --count;
    }
  }
}

void ReplaceChar(std::string& s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
}

// Every run of 'f' replaced by what 'runText' makes of its length.
template <typename F>
std::string ReplaceFractionRuns(std::string_view s, F runText) {
  // Every 'f' counts, wherever it stands. Example: "ss.fff" with n -> "FF"+n gives "ss.FF3".
  std::string out;
  out.reserve(s.size() + 4);
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == 'f') {
      std::size_t j = i;
      while (j < s.size() && s[j] == 'f') ++j;
      out.append(runText(j - i));
      i = j;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

void ReplaceAllIgnoreCase(std::string& s, std::string_view from, std::string_view to) {
  std::size_t pos = text::FindIgnoreCase(s, from);
  while (pos != std::string::npos) {
    s.replace(pos, from.size(), to);
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    std::size_t next = text::FindIgnoreCase(std::string_view(s).substr(pos + to.size()), from);
    pos = next == std::string_view::npos ? std::string::npos : pos + to.size() + next;
  }
}

// The spreadsheet names as they appear in a format text of any case.
void ReplaceExcelFormats(std::string& f, std::string_view dateTime, std::string_view date, std::string_view time) {
  // "Excel DateTime" goes first: "Excel Date" is its prefix and would otherwise leave "Time"
  // behind.
  ReplaceAllIgnoreCase(f, "Excel DateTime", dateTime);
  ReplaceAllIgnoreCase(f, "Excel Date", date);
  ReplaceAllIgnoreCase(f, "Excel Time", time);
}

std::string EscapeSqlQuotes(std::string_view s) {
  std::string r(s);
  // Doubles each quote so the text can sit inside an SQL string literal.
  text::ReplaceAll(r, "'", "''");
  return r;
}

// The longest run of "f" in a format name: its fraction digits.
std::size_t FractionDigitsOf(std::string_view formatName) {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < formatName.size();) {
    std::size_t j = i;
    while (j < formatName.size() && formatName[j] == 'f') ++j;
    longest = std::max(longest, j - i);
    // Steps by one past a non-'f' character, or past the whole run. Example: "hh24:mi:ss.fffffff"
    // gives 7.
    i = j == i ? i + 1 : j;
  }
  return longest;
}

// Drops fraction digits beyond 'keep': the fraction is the digit run after
// the first "." that follows the first ":" (the time's), so a date with dots
// and an offset after the time stay whole.
void CutFraction(std::string& work, std::size_t keep) {
  std::size_t colon = work.find(':');
  if (colon == std::string::npos) return;
  std::size_t dot = work.find('.', colon);
  if (dot == std::string::npos) return;
  std::size_t end = dot + 1;
  while (end < work.size() && text::IsDigit(work[end])) ++end;
  // Example: "2020-01-05 10:20:30.1234567 +01:00" with keep 6 becomes "...30.123456 +01:00". Text
  // without a colon or that dot, or with no more than keep digits, is unchanged.
  if (end - dot - 1 > keep) work.erase(dot + 1 + keep, end - dot - 1 - keep);
}

// ---- SQL Server rewrite codes -------------------------------------------

enum TMsSqlRewrite {
  rwDmy4, rwDmy4Dot, rwYmd2, rwDmy2, rwMdy2, rwMdyDotsTime, rwDmyDotTime, rwDmySlashTimeDot,
  rwDmy2DashTime, rwUnderscoreAll, rwUnderscoreDate, rwBlankDate, rwUnderscoreDateTime, rwCompact14,
  rwYearMonth, rwYearDashMonth, rwColonDate, rwColonDateTime, rwDb2Style, rwAmMiddle, rwDmySlashTime,
  rwMdy2SlashTime, rwDMonYy, rwDMonYyyy, rwDMonYyyyTime, rwDyComma, rwDyCommaTime, rwDyGmt,
  rwDyTzrYear, rwWebLog, rwUtcWord,
};

struct TRewriteName {
  std::string_view Name;
  int Code;
};

// Several names share one code when the same rewrite serves them whatever the separator; the code
// decides the case in MsSqlRewrite.
constexpr TRewriteName kMsSqlRewrites[] = {
    {"dd/mm/yyyy", rwDmy4},
    {"dd.mm.yyyy", rwDmy4},
    {"dd-mm-yyyy", rwDmy4},
    {"dd.mm.yyyy.", rwDmy4Dot},
    {"yy.mm.dd", rwYmd2},
    {"yy/mm/dd", rwYmd2},
    {"dd/mm/yy", rwDmy2},
    {"dd.mm.yy", rwDmy2},
    {"dd-mm-yy", rwDmy2},
    {"mm/dd/yy", rwMdy2},
    {"mm-dd-yy", rwMdy2},
    {"mm.dd.yyyy hh24.mi.ss", rwMdyDotsTime},
    {"dd.mm.yyyy hh24:mi:ss", rwDmyDotTime},
    {"yyyy_mm_dd_hh24:mi:ss", rwUnderscoreAll},
    {"yyyy_mm_dd hh24:mi:ss", rwUnderscoreDate},
    {"yyyy_mm_dd hh24_mi_ss", rwUnderscoreDateTime},
    {"yyyy mm dd hh24:mi:ss", rwBlankDate},
    {"dd.mm.yyyy. hh24:mi:ss", rwDmyDotTime},
    {"dd/mm/yyyy hh24.mi", rwDmySlashTimeDot},
    {"dd-mm-yy hh24:mi", rwDmy2DashTime},
    {"yyyymmddhh24miss", rwCompact14},
    {"yyyymm", rwYearMonth},
    {"yyyy-mm", rwYearDashMonth},
    {"yyyy:mm:dd", rwColonDate},
    {"yyyy:mm:dd hh24:mi:ss", rwColonDateTime},
    {"yyyy:mm:dd hh24:mi:ssTZR", rwColonDateTime},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", rwDb2Style},
    {"yyyy/mm/dd AM hh:mi:ss", rwAmMiddle},
    {"dd/mm/yyyy hh:mi:ss AM", rwDmySlashTime},
    {"mm/dd/yy hh:mi AM", rwMdy2SlashTime},
    {"mm/dd/yy hh:mi:ss AM", rwMdy2SlashTime},
    {"mm/dd/yy hh24:mi:ss", rwMdy2SlashTime},
    {"dd mon yy", rwDMonYy},
    {"dd-mon-yy", rwDMonYy},
    {"dd mon yyyy", rwDMonYyyy},
    {"dd mon yyyy hh24:mi:ss:fff", rwDMonYyyyTime},
    {"dy, dd mon yyyy", rwDyComma},
    {"dy, dd mon yyyy hh24:mi:ss TZR", rwDyCommaTime},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", rwDyGmt},
    {"dy mon dd hh24:mi:ss TZR yyyy", rwDyTzrYear},
    {"dd/mon/yyyy:hh24:mi:ss TZR", rwWebLog},
    {"yyyy-mm-dd hh24:mi:ss UTC", rwUtcWord},
};

// The SQL Server rewrite of 'work' for 'code'. Texts that do not have the
// shape the format promises are left as they are.
void MsSqlRewrite(std::string& work, int code) {
  std::string_view w = work;
  std::string_view a, b, c, date, rest;
  // r stays empty when the shape does not match, and then work is left as it was.
  std::string r;
  switch (code) {
    case rwDmy4: {
      // The separator is the first non-digit, so one code covers '/', '.' and '-'. Example:
      // "5/1/2020" becomes "2020-01-05".
      std::size_t p = w.find_first_not_of("0123456789");
      if (p != std::string_view::npos && SplitDate(w, w[p], 2, 4, a, b, c)) r = YearFirst("", c, b, a);
      break;
    }
    case rwDmy4Dot:
      if (SplitDate(w, '.', 2, 4, a, b, c, true)) r = YearFirst("", c, b, a);
      break;
    case rwYmd2: {
      // The separator sits at index 2 after a two-digit year. Example: "20.01.05" becomes
      // "01-05-2020".
      char sep = w.size() > 2 ? w[2] : '.';
      // mm-dd-20yy, which the server reads month first.
      if (SplitDate(w, sep, 0, 2, a, b, c)) r = MonthFirst(b, c, "20", a);
      break;
    }
    case rwDmy2: {
      std::size_t p = w.find_first_not_of("0123456789");
      // Example: "05.01.20" becomes "01-05-2020".
      if (p != std::string_view::npos && SplitDate(w, w[p], 2, 2, a, b, c)) r = MonthFirst(b, a, "20", c);
      break;
    }
    case rwMdy2: {
      std::size_t p = w.find_first_not_of("0123456789");
      // Example: "01/05/20" becomes "01-05-2020".
      if (p != std::string_view::npos && SplitDate(w, w[p], 2, 2, a, b, c)) r = MonthFirst(a, b, "20", c);
      break;
    }
    case rwMdyDotsTime: {
      // The shape is not checked. Example: "01.05.2020 10.20.30" becomes "01/05/2020 10:20:30".
      SplitDatePart(w, date, rest);
      r.assign(date);
      ReplaceChar(r, '.', '/');
      std::string t(rest);
      ReplaceChar(t, '.', ':');
      r += ' ';
      r += t;
      break;
    }
    case rwDmyDotTime:
      SplitDatePart(w, date, rest);
      // allowTrailing accepts the dot after the year in "05.01.2020. 10:20:30", which becomes
      // "2020-01-05 10:20:30".
      if (SplitDate(date, '.', 2, 4, a, b, c, true)) {
        r = YearFirst("", c, b, a);
        r += ' ';
        r.append(rest);
      }
      break;
    case rwDmySlashTimeDot:
      SplitDatePart(w, date, rest);
      if (SplitDate(date, '/', 2, 4, a, b, c)) {
        r = YearFirst("", c, b, a);
        r += ' ';
        std::string t(rest);
        // Only the first dot changes, so "10.20" becomes "10:20".
        ReplaceNth(t, '.', ':', 1);
        r += t;
      }
      break;
    case rwDmy2DashTime:
      SplitDatePart(w, date, rest);
      if (SplitDate(date, '-', 2, 2, a, b, c)) {
        // Example: "05-01-20 10:20" becomes "2020-01-05 10:20".
        r = YearFirst("20", c, b, a);
        r += ' ';
        r.append(rest);
      }
      break;
    case rwUnderscoreAll:
      r = work;
      // The first call changes the first two underscores. The second call then finds the third
      // one, so "2020_01_05_10:20:30" becomes "2020-01-05 10:20:30".
      ReplaceNth(r, '_', '-', 2);
      ReplaceNth(r, '_', ' ', 1);
      break;
    case rwUnderscoreDate:
      r = work;
      ReplaceNth(r, '_', '-', 2);
      break;
    case rwBlankDate: {
      // The fields may be apart by more than one blank.
      std::string_view parts[4];
      // The fourth part holds the rest of the text. Example: "2020  01 05 10:20:30" becomes
      // "2020-01-05 10:20:30".
      if (SplitBlanks(w, parts, 4) == 4) {
        r.append(parts[0]).append("-").append(parts[1]).append("-").append(parts[2]).append(" ").append(parts[3]);
      }
      break;
    }
    case rwUnderscoreDateTime:
      r = work;
      ReplaceNth(r, '_', '-', 2);
      // Example: "2020_01_05 10_20_30" becomes "2020-01-05 10:20:30".
      ReplaceNth(r, '_', ':', 2);
      break;
    case rwCompact14:
      // Example: "20200105102030" becomes "2020-01-05 10:20:30".
      if (text::IsDigits(w, 14, 14)) {
        r.append(w.substr(0, 4)).append("-").append(w.substr(4, 2)).append("-").append(w.substr(6, 2));
        r.append(" ").append(w.substr(8, 2)).append(":").append(w.substr(10, 2)).append(":").append(w.substr(12, 2));
      }
      break;
    case rwYearMonth:
      // The day is set to the first of the month: "202001" becomes "2020-01-01".
      if (text::IsDigits(w, 6, 6)) r.append(w.substr(0, 4)).append("-").append(w.substr(4, 2)).append("-01");
      break;
    case rwYearDashMonth:
      // Appends "-01" without a shape check: "2020-01" becomes "2020-01-01".
      r = work + "-01";
      break;
    case rwColonDate:
      r = work;
      ReplaceChar(r, ':', '-');
      break;
    case rwColonDateTime: {
      // Only the colons of the date part change; the time and any offset after the blank stay.
      SplitDatePart(w, date, rest);
      r.assign(date);
      ReplaceChar(r, ':', '-');
      r += ' ';
      r.append(rest);
      break;
    }
    case rwDb2Style:
      // Example: in "2020-01-05-10.20.30.123456", index 10 holds the dash and indexes 11 to 18
      // hold "10.20.30". From index 19 the fraction stays, giving "2020-01-05 10:20:30.123456".
      if (w.size() > 20 && w[10] == '-') {
        std::string t(w.substr(11, 8));
        ReplaceChar(t, '.', ':');
        r.append(w.substr(0, 10)).append(" ").append(t).append(w.substr(19));
      }
      break;
    case rwAmMiddle: {
      // The designator between date and time moves behind the time.
      std::string_view parts[3];
      // Example: "2020/01/05 PM 10:20:30" becomes "2020/01/05 10:20:30 PM".
      if (w.size() >= 21 && SplitBlanks(w, parts, 3) == 3) {
        r.append(parts[0]).append(" ").append(parts[2]).append(" ").append(parts[1]);
      }
      break;
    }
    case rwDmySlashTime:
      SplitDatePart(w, date, rest);
      if (SplitDate(date, '/', 2, 4, a, b, c)) {
        r = YearFirst("", c, b, a);
        r += ' ';
        r.append(rest);
      }
      break;
    case rwMdy2SlashTime:
      SplitDatePart(w, date, rest);
      if (SplitDate(date, '/', 2, 2, a, b, c)) {
        // The month comes first here, so a and b swap. Example: "01/05/20 10:20" becomes
        // "2020-01-05 10:20".
        r = YearFirst("20", c, a, b);
        r += ' ';
        r.append(rest);
      }
      break;
    case rwDMonYy: {
      std::string_view parts[3];
      std::string t(w);
      // Dashes become blanks, so "05-Dec-20" and "05 Dec 20" both become "2020-Dec-05"; the month
      // name stays text.
      ReplaceChar(t, '-', ' ');
      if (SplitBlanks(t, parts, 3) == 3) {
        r.append("20").append(parts[2]).append("-").append(parts[1]).append("-").append(parts[0]);
      }
      break;
    }
    case rwDMonYyyy: {
      std::string_view parts[3];
      if (SplitBlanks(w, parts, 3) == 3) {
        r.append(parts[2]).append("-").append(parts[1]).append("-").append(parts[0]);
      }
      break;
    }
    case rwDMonYyyyTime: {
      std::string_view parts[4];
      // Example: "05 Dec 2020 10:20:30:123" becomes "2020-Dec-05 10:20:30:123".
      if (SplitBlanks(w, parts, 4) == 4) {
        r.append(parts[2]).append("-").append(parts[1]).append("-").append(parts[0]).append(" ").append(parts[3]);
      }
      break;
    }
    case rwDyComma:
    case rwDyCommaTime: {
      // The weekday before the comma stays in front. Example: "Sat, 05 Dec 2020 10:20:30 +0100"
      // becomes "Sat 2020-Dec-05 10:20:30 +0100". The fourth part, time and offset, is kept only
      // for the time code.
      std::size_t comma = w.find(',');
      if (comma == std::string_view::npos) break;
      std::string_view parts[4];
      std::size_t n = SplitBlanks(w.substr(comma + 1), parts, 4);
      if (n < 3) break;
      r.append(w.substr(0, comma)).append(" ").append(parts[2]).append("-").append(parts[1]).append("-").append(parts[0]);
      if (code == rwDyCommaTime && n == 4) r.append(" ").append(parts[3]);
      break;
    }
    case rwDyGmt: {
      std::string_view parts[5];
      // Example: "Sat Dec 05 2020 10:20:30 GMT+0100" becomes "Sat 2020-Dec-05 10:20:30 +0100".
      if (SplitBlanks(w, parts, 5) == 5) {
        std::string rest5(parts[4]);
        text::ReplaceFirst(rest5, "GMT", "");
        r.append(parts[0]).append(" ").append(parts[3]).append("-").append(parts[1]).append("-").append(parts[2]);
        r.append(" ").append(rest5);
      }
      break;
    }
    case rwDyTzrYear: {
      // weekday month day time offset year: the year and the offset (each
      // after the last blank) come off the end, the time before them.
      std::string_view t = text::TrimRight(w);
      std::size_t lastBlank = t.find_last_of(" \t");
      if (lastBlank == std::string_view::npos) break;
      // Example: "Sat Dec 05 10:20:30 +0100 2020" becomes "Sat 2020-Dec-05 10:20:30"; the offset
      // is dropped.
      std::string_view year = t.substr(lastBlank + 1);
      t = text::TrimRight(t.substr(0, lastBlank));
      lastBlank = t.find_last_of(" \t");
      if (lastBlank == std::string_view::npos) break;
      t = text::TrimRight(t.substr(0, lastBlank));
      std::string_view parts[4];
      if (SplitBlanks(t, parts, 4) != 4) break;
      r.append(parts[0]).append(" ").append(year).append("-").append(parts[1]).append("-").append(parts[2]);
      r.append(" ").append(parts[3]);
      break;
    }
    case rwWebLog: {
      // 25/Dec/2020:10:20:30 +0100 -> 2020-Dec-25 10:20:30 +0100; left day
      // first, the server would read the day as the month.
      std::size_t colon = w.find(':');
      if (colon == std::string_view::npos) break;
      std::string_view parts[4];
      // Asking for four pieces and requiring exactly three rejects a date part with an extra '/'.
      if (text::Split(w.substr(0, colon), '/', parts, 4) != 3) break;
      r.append(parts[2]).append("-").append(parts[1]).append("-").append(parts[0]).append(" ").append(w.substr(colon + 1));
      break;
    }
    case rwUtcWord: {
      r = work;
      // Example: "2020-01-05 10:20:30 UTC" becomes "2020-01-05 10:20:30", with the trailing blank
      // trimmed.
      text::ReplaceFirst(r, "UTC", "");
      r.resize(text::TrimRight(r).size());
      break;
    }
    default:
      break;
  }
  if (!r.empty()) work.swap(r);
}

}  // namespace

// ---- SQL Server ----------------------------------------------------------

TMsSqlDateFormatParser::TMsSqlDateFormatParser() : TDateFormatParser(TDeferBuild{}) { Build(); }

std::string TMsSqlDateFormatParser::ToDBNotation(std::string_view formatName) const {
  // Example: "hh24:mi:ss.fff" becomes "hh:mi:ss.nnn"; every 'f' in the name turns into 'n'.
  std::string r(formatName);
  text::ReplaceAll(r, "hh24", "hh");
  ReplaceChar(r, 'f', 'n');
  return r;
}

void TMsSqlDateFormatParser::InitRewriteFormats() {
  for (const TRewriteName& rw : kMsSqlRewrites) AddRewriteFormat(rw.Name, rw.Code);
}

void TMsSqlDateFormatParser::Rewrite() {
  MsSqlRewrite(Work(), Effective().RewriteCode);
  // This rewrite takes the offset off itself; a second search would take the
  // end of the time for one.
  if (Effective().RewriteCode == rwDyTzrYear) MarkZoneStripped();
}

void TMsSqlDateFormatParser::Prepare() {
  LocalMonthNamesStep();
  MonthNumbersStep();
  LocalAmPmStep();
  UnwrapIsoDate();
  StripTimeZone();
  StripWeekday();
}

// ---- Access and DBF ------------------------------------------------------

namespace {

constexpr std::string_view kAccessRewrites[] = {
    "yyyy.mm.dd", "dd.mm.yyyy", "yyyymmdd", "yyyymm", "yymmdd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy",
    "yy.mm.dd", "yy/mm/dd", "dd mon yy", "mon dd, yy", "yyyy-mm-ddThh24:mi:ss.fff",
    "mm.dd.yyyy hh24.mi.ss", "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss", "yyyy_mm_dd hh24:mi:ss",
    "yyyy_mm_dd hh24_mi_ss", "yyyymmdd hh24:mi:ss", "yyyy-mm-dd-hh24.mi.ss.ffffff",
    "yyyy-mm-dd hh24.mi.ss.ff", "yyyy.mm.dd hh24:mi:ss.fff", "yyyymmddhh24miss", "dd.mm.yyyy.",
    "dd.mm.yyyy. hh24:mi:ss", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR",
    "dy mon dd hh24:mi:ss TZR yyyy", "dd/mon/yyyy:hh24:mi:ss TZR", "yyyy-mm-dd hh24:mi:ss UTC"};

constexpr std::string_view kNotInDBF[] = {"yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss",
                                          "dd/mon/yyyy:hh24:mi:ss TZR", "yyyy-mm-dd hh24:mi:ss UTC"};

constexpr int kRearrange = 1000;
constexpr int kDotTimeFraction = 1001;  // "yyyy-mm-dd hh24.mi.ss.ff", outside the detection table

}  // namespace

// TDeferBuild keeps the SQL Server constructor from building, so Build runs once and sees this
// class's overrides.
TAccessDateFormatParser::TAccessDateFormatParser() : TMsSqlDateFormatParser(TDeferBuild{}) { Build(); }

void TAccessDateFormatParser::InitRewriteFormats() {
  for (std::string_view name : kAccessRewrites) {
    // Every name gets the general rearranging code except one dotted-time layout, which needs only
    // its separators changed.
    AddRewriteFormat(name, name == "yyyy-mm-dd hh24.mi.ss.ff" ? kDotTimeFraction : kRearrange);
  }
}

void TAccessDateFormatParser::Rewrite() {
  std::string& work = Work();
  const TFormatInfo& info = Effective();
  if (info.RewriteCode == kDotTimeFraction) {
    std::size_t blank = work.find(' ');
    if (blank != std::string::npos) ReplaceNth(work, '.', ':', 2, blank);
    return;
  }
  // Fields are read by the detected table entry. A year and a month are required, and a missing
  // day becomes "01". Example: "05.01.2020" becomes "2020-01-05".
  TDateFields f = ReadFields(work, info.TableIndex);
  if (!f.Matched || f.Year.empty() || f.Month.empty()) return;
  std::string r;
  if (info.HasDy) {
    // Keep the weekday in front; StripWeekday takes it off.
    std::size_t blank = work.find(' ');
    // Keeps the weekday and its blank, e.g. "Sat 2020-Dec-05".
    if (blank != std::string::npos) r.append(work, 0, blank + 1);
  }
  if (f.YearIsTwoDigit) r.append("20");
  r.append(f.Year).append("-");
  // A month name is kept as text; numbers are padded to two digits.
  if (f.MonthIsName) {
    r.append(f.Month);
  } else {
    AppendPad2(r, f.Month);
  }
  r.append("-");
  if (f.Day.empty()) {
    r.append("01");
  } else {
    AppendPad2(r, f.Day);
  }
  if (!f.Hour.empty()) {
    r.append(" ").append(f.Hour);
    if (!f.Minute.empty()) r.append(":").append(f.Minute);
    if (!f.Second.empty()) r.append(":").append(f.Second);
    if (!f.Fraction.empty()) r.append(".").append(f.Fraction);
    if (info.HasTZR) {
      // The offset stays for StripTimeZone; a year written after it does not.
      std::size_t end = f.YearStart > f.TimeEnd ? f.YearStart : work.size();
      std::string_view tail = text::Trim(std::string_view(work).substr(f.TimeEnd, end - f.TimeEnd));
      if (!tail.empty()) r.append(" ").append(tail);
    }
  }
  work.swap(r);
}

void TAccessDateFormatParser::Prepare() {
  LocalMonthNamesStep();
  LocalAmPmStep();
  UnwrapIsoDate();
  StripTimeZone();
  StripTrailingZ();
  StripFraction();
  ReplaceT();
  StripWeekday();
}

// DBF shares Access's Rewrite and Prepare and differs only in the names it registers.
TDBFDateFormatParser::TDBFDateFormatParser() : TAccessDateFormatParser(TDeferBuild{}) { Build(); }

void TDBFDateFormatParser::InitRewriteFormats() {
  for (std::string_view name : kAccessRewrites) {
    bool excluded = false;
    // A name listed in kNotInDBF is skipped; every other Access name is registered the same way.
    for (std::string_view x : kNotInDBF) excluded = excluded || x == name;
    if (!excluded) AddRewriteFormat(name, name == "yyyy-mm-dd hh24.mi.ss.ff" ? kDotTimeFraction : kRearrange);
  }
}

// ---- DB2 -----------------------------------------------------------------

TDB2DateFormatParser::TDB2DateFormatParser() : TDateFormatParser(TDeferBuild{}) { Build(); }

std::string TDB2DateFormatParser::ToDBNotation(std::string_view formatName) const {
  // Runs are counted before upper-casing, while 'f' is still lower case. Example:
  // "hh24:mi:ss.ffffff" becomes "HH24:MI:SS.FF6".
  std::string r = ReplaceFractionRuns(formatName, [](std::size_t n) { return "FF" + std::to_string(n); });
  text::UpperCaseInPlace(r);
  return r;
}

std::string TDB2DateFormatParser::ToDBFunctionFormat(std::string_view format, TFieldType) const {
  std::string f = IsoFormatFor(format);
  ReplaceExcelFormats(f, "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD", "HH24:MI:SS");
  // " TZR" goes before "TZR" so its blank goes too. Both go before the 'T' step, so the T of TZR
  // never becomes a blank.
  text::ReplaceAll(f, " TZR", "");
  text::ReplaceAll(f, "TZR", "");
  std::size_t t = f.find('T');
  // Only the first 'T', the date-time separator, becomes a blank.
  if (t != std::string::npos) f[t] = ' ';
  if (!f.empty() && f.back() == 'Z') f.pop_back();
  return f;
}

void TDB2DateFormatParser::Prepare() {
  LocalAmPmStep();
  LocalMonthNamesStep();
  UnwrapIsoDate();
  StripTimeZone();
  ReplaceT();
  StripTrailingZ();
}

// ---- MySQL ---------------------------------------------------------------

namespace {

enum TMysqlRewrite { myUnchanged, myCutFraction, myZoneThenCutFraction, myAmToEnd, myYearBeforeOffset };

// The server reads six fraction digits; more fail a strict insert.
constexpr std::size_t kMysqlFractionDigits = 6;

}  // namespace

TMysqlDateFormatParser::TMysqlDateFormatParser() : TDateFormatParser(TDeferBuild{}) { Build(); }

std::string TMysqlDateFormatParser::ToDBNotation(std::string_view formatName) const {
  std::string r(formatName);
  // Longer tokens come first: "yyyy" before "yy" and "hh24" before "hh", so a long token is not
  // taken half by a short one.
  static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
      {"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"}, {"mon", "%M"}, {"dy", "%w"}, {"dd", "%d"},
      {"hh24", "%H"}, {"hh", "%h"}, {"mi", "%i"}, {"ss", "%s"}, {"AM", "%p"}};
  for (const auto& [from, to] : kMap) text::ReplaceAll(r, from, to);
  // The "f" of a "%f" already there stays: the statement builder passes a
  // notation through here once more (IsoFormatFor), and "%%f" would be a
  // literal percent sign to the server.
  std::string out;
  out.reserve(r.size());
  for (std::size_t i = 0; i < r.size();) {
    // A whole run becomes one "%f": "yyyy-mm-dd hh24:mi:ss.ffffff" becomes "%Y-%m-%d %H:%i:%s.%f".
    if (r[i] == 'f' && !(i > 0 && r[i - 1] == '%')) {
      while (i < r.size() && r[i] == 'f') ++i;
      out.append("%f");
    } else {
      out.push_back(r[i++]);
    }
  }
  return out;
}

std::string TMysqlDateFormatParser::ToDBFunctionFormat(std::string_view format, TFieldType) const {
  std::string f = IsoFormatFor(format);
  ReplaceExcelFormats(f, "%Y-%m-%d %H:%i:%s", "%Y-%m-%d", "%H:%i:%s");
  // Moves the designator behind the time, where the server reads it.
  text::ReplaceAll(f, "%p %h:%i:%s", "%h:%i:%s %p");
  // Removes offset and weekday pieces, then trims the blanks they leave.
  for (std::string_view gone : {" TZR", "TZR", "GMT,", "%w,", "%w "}) text::ReplaceAll(f, gone, "");
  return std::string(text::Trim(f));
}

void TMysqlDateFormatParser::InitRewriteFormats() {
  for (const TDateFormatEntry& e : DateFormatTable()) {
    if (!text::Contains(e.Name, "TZR")) continue;
    int code = myUnchanged;
    // Each TZR name is registered; all but these two keep myUnchanged, which Rewrite leaves as it
    // is.
    if (e.Name == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") code = myZoneThenCutFraction;
    if (e.Name == "dy mon dd hh24:mi:ss TZR yyyy") code = myYearBeforeOffset;
    AddRewriteFormat(e.Name, code);
  }
  AddRewriteFormat("yyyy-mm-dd hh24:mi:ss.fffffff", myCutFraction);
  AddRewriteFormat("yyyy/mm/dd AM hh:mi:ss", myAmToEnd);
  AddRewriteFormat("yyyy-mm-dd AM hh:mi:ss", myAmToEnd);
  AddRewriteFormat("dy, dd mon yyyy", myUnchanged);
  // Every other layout with a longer fraction than the server reads.
  for (const TDateFormatEntry& e : DateFormatTable()) {
    // Skips the names already registered above, so none is added twice.
    if (text::Contains(e.Name, "TZR") || e.Name == "yyyy-mm-dd hh24:mi:ss.fffffff") continue;
    if (FractionDigitsOf(e.Name) > kMysqlFractionDigits) AddRewriteFormat(e.Name, myCutFraction);
  }
}

void TMysqlDateFormatParser::Rewrite() {
  std::string& work = Work();
  switch (Effective().RewriteCode) {
    case myCutFraction:
      // Example: "2020-01-05 10:20:30.1234567" becomes "...30.123456".
      CutFraction(work, kMysqlFractionDigits);
      break;
    case myZoneThenCutFraction:
      StripTimeZoneAlways();
      // The offset is taken off and the text trimmed before the cut. The zone is then marked
      // stripped, so it is not stripped a second time.
      TrimWork();
      CutFraction(work, kMysqlFractionDigits);
      MarkZoneStripped();
      break;
    case myAmToEnd: {
      std::string_view parts[3];
      // Example: "2020-01-05 AM 10:20:30" becomes "2020-01-05 10:20:30 AM".
      if (SplitBlanks(work, parts, 3) == 3) {
        std::string r;
        r.append(parts[0]).append(" ").append(parts[2]).append(" ").append(parts[1]);
        work.swap(r);
      }
      break;
    }
    case myYearBeforeOffset: {
      std::string_view t = text::TrimRight(work);
      std::size_t yearBlank = t.find_last_of(" \t");
      if (yearBlank == std::string_view::npos) break;
      std::string_view year = t.substr(yearBlank + 1);
      std::string_view head = text::TrimRight(t.substr(0, yearBlank));
      std::size_t zoneBlank = head.find_last_of(" \t");
      if (zoneBlank == std::string_view::npos) break;
      std::string r;
      // Example: "Sat Dec 05 10:20:30 +0100 2020" becomes "Sat Dec 05 10:20:30 2020 +0100"; the
      // offset is kept at the end.
      r.append(head.substr(0, zoneBlank)).append(" ").append(year).append(" ").append(head.substr(zoneBlank + 1));
      work.swap(r);
      break;
    }
    default:
      break;
  }
}

void TMysqlDateFormatParser::Prepare() {
  LocalMonthNamesStep();
  LocalAmPmStep();
  UnwrapIsoDate();
  StripTimeZone();
  StripWeekday();
}

// ---- Oracle --------------------------------------------------------------

namespace {

enum TOracleRewrite { orDropLast, orCutFraction };

}  // namespace

TOracleDateFormatParser::TOracleDateFormatParser() : TDateFormatParser(TDeferBuild{}) { Build(); }

std::string TOracleDateFormatParser::ToDBNotation(std::string_view formatName) const {
  std::string r(formatName);
  // "TZ" and "Time" are lowered for a while, so the T-quoting step skips them; all is upper-cased
  // at the end. Example: "yyyy-mm-ddThh24:mi:ss.fff" becomes YYYY-MM-DD"T"HH24:MI:SS.FF3.
  text::ReplaceAll(r, "TZR", "TZH:TZM");
  r = ReplaceFractionRuns(r, [](std::size_t n) { return "FF" + std::to_string(n); });
  text::ReplaceAll(r, "TZ", "tz");
  text::ReplaceAll(r, "Time", "time");
  if (formatName != "CANNOT DETECT") {
    text::ReplaceAll(r, "T", "\"T\"");
    // Undoes double quoting where the name already held a quoted "T".
    text::ReplaceAll(r, "\"\"T\"\"", "\"T\"");
  }
  // When the name ends in Z, each Z becomes a quoted literal.
  if (!r.empty() && r.back() == 'Z') text::ReplaceAll(r, "Z", "\"Z\"");
  text::UpperCaseInPlace(r);
  return r;
}

std::string TOracleDateFormatParser::ToDBFunctionFormat(std::string_view format, TFieldType fieldType) const {
  // Names with "EXCEL" skip IsoFormatFor and are expanded by ReplaceExcelFormats below.
  std::string f = text::ContainsIgnoreCase(format, "EXCEL") ? std::string(format) : IsoFormatFor(format);
  ReplaceExcelFormats(f, "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD", "HH24:MI:SS");
  // The format text goes inside a string literal of the statement.
  const std::string quoted = EscapeSqlQuotes(f);
  if (f.find("TZH:TZM") == std::string::npos) {
    // With a fraction and a field that is not a timestamp, the text is read as a timestamp and cut
    // back to a date, dropping the fraction; ParamName stays literally in the returned text.
    if (f.find("FF") != std::string::npos && fieldType != ftTimeStamp) {
      return "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'" + quoted +
             "'),'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')";
    }
    return f;
  }
  // An offset field keeps the format as it is; a timestamp field keeps six fraction digits, and
  // any other field becomes a date.
  if (fieldType == ftTimeStampOffset) return f;
  const std::string inner = "TO_TIMESTAMP_TZ(ParamName,'" + quoted + "')";
  if (fieldType == ftTimeStamp) {
    return "TO_TIMESTAMP(to_char(" + inner + ",'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')";
  }
  return "TO_DATE(to_char(" + inner + ",'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')";
}

void TOracleDateFormatParser::InitRewriteFormats() {
  AddRewriteFormat("yyyy-mm-dd hh24:mi:ss.fffffff", orDropLast);
  AddRewriteFormat("yyyy-mm-dd hh24:mi:ss.fffffff TZR", orCutFraction);
}

void TOracleDateFormatParser::Rewrite() {
  std::string& work = Work();
  if (Effective().RewriteCode == orDropLast) {
    // Drops the last character: "...30.1234567" becomes "...30.123456".
    if (!work.empty()) work.pop_back();
    return;
  }
  // Seven fraction digits cut to the six the format allows.
  CutFraction(work, 6);
}

void TOracleDateFormatParser::Prepare() {
  LocalAmPmStep();
  LocalMonthNamesStep();
  UnwrapIsoDate();
  std::string& work = Work();
  // Only the word sysdate, in any case, is replaced: by the local current time in the requested
  // pattern.
  if (!text::EqualsIgnoreCase(work, "sysdate")) return;
  std::string pattern = FormatArgument();
  if (pattern.empty()) {
    pattern = "YYYY-MM-DD HH:NN:SS";
  } else {
    // Pattern tokens become FormatDateTime's: MI turns to NN and "24" is removed. FF6 turns to
    // literal zeros, since the time read here has no fraction.
    text::ReplaceAll(pattern, "MI", "NN");
    text::ReplaceAll(pattern, "mi", "NN");
    text::ReplaceAll(pattern, "24", "");
    text::ReplaceAll(pattern, "FF6", "\"000000\"");
  }
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
  localtime_r(&t, &local);
  TDateTimeValue v;
  v.Year = local.tm_year + 1900;
  v.Month = local.tm_mon + 1;
  v.Day = local.tm_mday;
  v.Hour = local.tm_hour;
  v.Minute = local.tm_min;
  v.Second = local.tm_sec;
  work = FormatDateTime(pattern, v);
}

// ---- PostgreSQL ----------------------------------------------------------

TPostgresDateFormatParser::TPostgresDateFormatParser() : TDateFormatParser(TDeferBuild{}) { Build(); }

std::string TPostgresDateFormatParser::ToDBNotation(std::string_view formatName) const {
  // Three or fewer fraction digits become "MS", more become "US". Example:
  // "yyyy-mm-ddThh24:mi:ss.ffffff" becomes YYYY-MM-DD"T"HH24:MI:SS.US.
  std::string r = ReplaceFractionRuns(formatName, [](std::size_t n) { return std::string(n < 4 ? "MS" : "US"); });
  text::ReplaceAll(r, "TZ", "tz");
  text::ReplaceAll(r, "Time", "time");
  if (formatName != "CANNOT DETECT") text::ReplaceAll(r, "T", "\"T\"");
  text::UpperCaseInPlace(r);
  return r;
}

std::string TPostgresDateFormatParser::ToDBFunctionFormat(std::string_view format, TFieldType) const {
  std::string f = text::ContainsIgnoreCase(format, "EXCEL") ? std::string(format) : IsoFormatFor(format);
  ReplaceExcelFormats(f, "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD", "HH24:MI:SS");
  text::ReplaceAll(f, " TZR", "");
  text::ReplaceAll(f, "TZR", "");
  return f;
}

// The server's "US" reads at most six fraction digits and refuses a value
// with more; the seventh and later digits go.
void TPostgresDateFormatParser::InitRewriteFormats() {
  for (const TDateFormatEntry& e : DateFormatTable()) {
    // The code 0 is ignored by Rewrite, which cuts every registered format the same way.
    if (FractionDigitsOf(e.Name) > 6) AddRewriteFormat(e.Name, 0);
  }
}

void TPostgresDateFormatParser::Rewrite() { CutFraction(Work(), 6); }

void TPostgresDateFormatParser::Prepare() {
  LocalAmPmStep();
  LocalMonthNamesStep();
  UnwrapIsoDate();
  StripTimeZone();
}

// ---- SQLite --------------------------------------------------------------

TSqliteDateFormatParser::TSqliteDateFormatParser() : TDateFormatParser(TDeferBuild{}) { Build(); }

void TSqliteDateFormatParser::InitRewriteFormats() {
  for (const TDateFormatEntry& e : DateFormatTable()) {
    // Every table entry except the Excel names and "yyyymm" is rebuilt in Rewrite.
    if (e.Name == "Excel DateTime" || e.Name == "Excel Date" || e.Name == "Excel Time" || e.Name == "yyyymm") {
      continue;
    }
    AddRewriteFormat(e.Name, 0);
  }
}

void TSqliteDateFormatParser::Rewrite() {
  const TFormatInfo& info = Effective();
  // ISODate text is passed through as it is.
  if (info.Name == "ISODate") return;
  // These steps run here because Prepare only trims.
  LocalAmPmStep();
  LocalMonthNamesStep();
  std::string& work = Work();
  TDateFields f = ReadFields(work, info.TableIndex);
  if (!f.Matched) return;
  // SQLite's date functions want every field of two digits.
  std::string r;
  if (!f.Year.empty()) {
    // Parts nest: a month needs a year, a day needs a month, and seconds need minutes.
    if (f.YearIsTwoDigit) r.append("20");
    r.append(f.Year);
    if (!f.Month.empty()) {
      r.append("-");
      if (f.MonthIsName) {
        // The month name is turned into its number, then padded.
        AppendPad2(r, Translator().MonthNamesToNumbers(f.Month));
      } else {
        AppendPad2(r, f.Month);
      }
      if (!f.Day.empty()) {
        r.append("-");
        AppendPad2(r, f.Day);
      }
    }
  }
  if (!f.Hour.empty()) {
    std::string hour(f.Hour);
    if (info.HasAM) {
      int h = 0;
      // The hour is rebuilt from its digits. "PM" anywhere in the text adds 12 to hours 1 to 11,
      // and "12 AM" becomes 0. Example: "07:05 PM" gives "19:05".
      for (char c : hour) h = h * 10 + (c - '0');
      if (text::ContainsIgnoreCase(work, "PM")) {
        if (h >= 1 && h <= 11) h += 12;
      } else if (text::ContainsIgnoreCase(work, "AM") && h == 12) {
        h = 0;
      }
      hour = std::to_string(h);
    }
    r.append(" ");
    AppendPad2(r, hour);
    if (!f.Minute.empty()) {
      r.append(":");
      AppendPad2(r, f.Minute);
      if (!f.Second.empty()) {
        r.append(":");
        AppendPad2(r, f.Second);
        if (!f.Fraction.empty()) r.append(".").append(f.Fraction);
      }
    }
  }
  work.swap(r);
}

// Only trimming happens here; the other steps run inside Rewrite.
void TSqliteDateFormatParser::Prepare() { TrimWork(); }

// ---- factory ---------------------------------------------------------------

namespace {

template <typename T>
std::unique_ptr<TDateFormatParser> Make() {
  return std::make_unique<T>();
}

struct TParserClass {
  std::string_view Name;
  std::unique_ptr<TDateFormatParser> (*Create)();
};

// The names must equal the class names: NewDateFormatParser builds them as "T" + type +
// "DateFormatParser".
constexpr TParserClass kClasses[] = {
    {"TAccessDateFormatParser", &Make<TAccessDateFormatParser>},
    {"TDB2DateFormatParser", &Make<TDB2DateFormatParser>},
    {"TMsSqlDateFormatParser", &Make<TMsSqlDateFormatParser>},
    {"TMysqlDateFormatParser", &Make<TMysqlDateFormatParser>},
    {"TOracleDateFormatParser", &Make<TOracleDateFormatParser>},
    {"TPostgresDateFormatParser", &Make<TPostgresDateFormatParser>},
    {"TSqliteDateFormatParser", &Make<TSqliteDateFormatParser>},
    {"TDBFDateFormatParser", &Make<TDBFDateFormatParser>},
    {"TDateFormatParser", &Make<TDateFormatParser>},
};

}  // namespace

std::unique_ptr<TDateFormatParser> CreateDateFormatParser(std::string_view className) {
  for (const TParserClass& c : kClasses) {
    // Comparison is exact and case-sensitive; an unknown name gives nullptr.
    if (c.Name == className) return c.Create();
  }
  return nullptr;
}

std::unique_ptr<TDateFormatParser> NewDateFormatParser(std::string_view dbType) {
  // An empty type gives the base parser. "Mysql" gives TMysqlDateFormatParser, while "MySQL" gives
  // nullptr.
  if (dbType.empty()) return std::make_unique<TDateFormatParser>();
  return CreateDateFormatParser("T" + std::string(dbType) + "DateFormatParser");
}

const std::vector<std::string_view>& DateFormatParserClassNames() {
  // Built once on first call; the views point to the table's string literals.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const TParserClass& c : kClasses) v.push_back(c.Name);
    return v;
  }();
  return names;
}

}  // namespace rowspill
