// TDateTimeValue: a calendar date and time of day as read from a text, with
// the helpers that check, convert and format it. Plain value type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rowspill {

struct TDateTimeValue {
  int Year = 1900;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;

  bool operator==(const TDateTimeValue&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Years 1..9999, a real day of the month, 00:00:00.000..23:59:59.999.
bool IsValidDateTime(const TDateTimeValue& v);

// Days since 1899-12-30 (the spreadsheet epoch) and back.
int64_t SerialDayNumber(int year, int month, int day);
void SerialDayToDate(int64_t serialDay, int& year, int& month, int& day);

// Formats with the pattern letters of the program's date display:
// yyyy, yy, mm (month), dd, hh, nn (minute), ss, zzz (milliseconds),
// text in double or single quotes literally, AM/PM as a 12-hour designator;
// every other character is copied. Matching ignores case.
std::string FormatDateTime(std::string_view pattern, const TDateTimeValue& v);

}  // namespace rowspill
