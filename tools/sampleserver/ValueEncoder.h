// Encodes SQLite values as TDS row data of a column's declared type: the
// hot path of every result, so it writes straight into the packet buffer
// and allocates nothing. Values SQLite holds in another form (numbers as
// text, dates as ISO text, GUIDs as text or 16-byte blobs) are converted
// the way SQL Server converts them; what cannot be converted is reported
// with SQL Server's error number and text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "SqlType.h"
#include "WireBuffer.h"

namespace rowspill::sampleserver {

struct TConversionError {
  int Number = 0;
  std::string Message;
};

// Appends one value of column c (NULL included) in ROW form. On a
// conversion error returns false; the buffer may then hold a partial value
// and the caller truncates it to the row start.
bool EncodeValue(TWireBuffer& out, sqlite3_value* value, const TWireColumn& c,
                 TConversionError& error);

// Parsed ISO date/time text: "yyyy-mm-dd", "hh:mm[:ss[.fffffff]]", both
// joined by a blank or "T", optionally followed by "Z" or "+hh:mm".
struct TDateTimeParts {
  bool HasDate = false;
  bool HasTime = false;
  bool HasOffset = false;
  int Year = 1900, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0;
  int64_t Fraction100ns = 0;  // 0..9999999
  int OffsetMinutes = 0;
};
bool ParseDateTime(const char* text, size_t length, TDateTimeParts& out);
// Days from 0001-01-01 to the given civil date.
int64_t DaysFromYearOne(int year, int month, int day);

}  // namespace rowspill::sampleserver
