/*
 * Implements the calendar checks, serial-day conversion and pattern formatting for TDateTimeValue.
 * Civil dates are turned into days since 1970-01-01 with era-based integer arithmetic, then
 * shifted by kEpoch (the day count of 1899-12-30). This makes SerialDayNumber and SerialDayToDate
 * inverses of each other. FormatDateTime scans its pattern left to right, appending zero-padded
 * fields through AppendPadded.
 */
#include "parsing/DateTimeValue.h"

#include "parsing/TextUtil.h"

namespace rowspill {

// Gregorian rule: 1900 is not a leap year, while 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for a month outside 1..12, so any day check against the result fails.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDateTime(const TDateTimeValue& v) {
  return v.Year >= 1 && v.Year <= 9999 && v.Month >= 1 && v.Month <= 12 && v.Day >= 1 &&
         v.Day <= DaysInMonth(v.Year, v.Month) && v.Hour >= 0 && v.Hour <= 23 && v.Minute >= 0 &&
         v.Minute <= 59 && v.Second >= 0 && v.Second <= 59 && v.Millisecond >= 0 &&
         v.Millisecond <= 999;
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts January and February as months of the previous year, so the year starts in March and a
  // leap day falls last.
  y -= m <= 2;
  // Subtracting 399 first makes the division floor for negative years, since C++ division
  // truncates toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Gives the day of the year from March 1: March 1 gives (0+2)/5+0 = 0, and January 1 gives
  // (1530+2)/5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1970-01-01 come out as 0 (its era 4 and day-of-era 135080 sum to 719468).
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Each era has 146097 days, and subtracting 146096 floors the division for negative day counts.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp values 0..9 map to March..December, and 10 and 11 map to January and February.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Initialised at startup, so SerialDayNumber(1970, 1, 1) is 25569 and 1899-12-31 is 1.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// Digits are collected in reverse and written after the sign and the zero padding. The width
// counts digits only, so -5 with width 2 gives "-05".
void AppendPadded(std::string& out, int value, int width) {
  char buf[16];
  int n = 0;
  unsigned v = value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 15);
  if (value < 0) out.push_back('-');
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

int64_t SerialDayNumber(int year, int month, int day) { return DaysFromCivil(year, month, day) - kEpoch; }

void SerialDayToDate(int64_t serialDay, int& year, int& month, int& day) {
  CivilFromDays(serialDay + kEpoch, year, month, day);
}

std::string FormatDateTime(std::string_view pattern, const TDateTimeValue& v) {
  std::string out;
  out.reserve(pattern.size() + 8);
  // Decided once for the whole pattern: if AM/PM appears anywhere, every hh is written in 12-hour
  // form.
  const bool twelveHour = text::ContainsIgnoreCase(pattern, "AM/PM");
  std::size_t i = 0;
  auto at = [&](std::string_view token) {
    return text::EqualsIgnoreCase(pattern.substr(i, token.size()), token);
  };
  while (i < pattern.size()) {
    char c = pattern[i];
    // A quote with no closing partner makes the rest of the pattern literal. i then passes the
    // end, and the loop stops.
    if (c == '"' || c == '\'') {
      std::size_t close = pattern.find(c, i + 1);
      if (close == std::string_view::npos) close = pattern.size();
      out.append(pattern.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (at("yyyy")) {
      AppendPadded(out, v.Year, 4);
      i += 4;
    } else if (at("yy")) {
      AppendPadded(out, v.Year % 100, 2);
      i += 2;
    } else if (at("mm")) {
      AppendPadded(out, v.Month, 2);
      i += 2;
    } else if (at("dd")) {
      AppendPadded(out, v.Day, 2);
      i += 2;
    } else if (at("hh")) {
      int h = v.Hour;
      // Hour 0 becomes 12 and hour 13 becomes 1, which is then padded to "01".
      if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
      AppendPadded(out, h, 2);
      i += 2;
    } else if (at("nn")) {
      AppendPadded(out, v.Minute, 2);
      i += 2;
    } else if (at("ss")) {
      AppendPadded(out, v.Second, 2);
      i += 2;
    } else if (at("zzz")) {
      AppendPadded(out, v.Millisecond, 3);
      i += 3;
    } else if (at("AM/PM")) {
      out.append(v.Hour < 12 ? "AM" : "PM");
      i += 5;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace rowspill
