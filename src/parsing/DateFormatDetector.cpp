#include "parsing/DateFormatDetector.h"

#include <string>

#include "parsing/DateFormatTable.h"
#include "parsing/TextUtil.h"

namespace rowspill {

namespace {

// Rows of the spreadsheet serial forms, tried on the raw value when the
// prepared text matched nothing (DateTime first, then Date, then Time).
const int kExcelFallback[] = {DateFormatIndex("Excel DateTime"), DateFormatIndex("Excel Date"),
                              DateFormatIndex("Excel Time")};

}  // namespace

int TDateFormatDetector::DetectIndex(std::string_view value) const {
  thread_local std::string prepared;
  std::string_view trimmed = text::Trim(value);
  prepared.assign(trimmed);
  text::UpperCaseInPlace(prepared);
  if (prepared.size() >= 2 && prepared.front() == '"' && prepared.back() == '"') {
    prepared = text::Dequote(prepared, '"');
  }
  if (prepared.size() >= 2 && prepared.front() == '\'' && prepared.back() == '\'') {
    prepared = text::Dequote(prepared, '\'');
  }
  int index = FirstMatchingDateFormat(prepared);
  if (index >= 0) return index;
  for (int index : kExcelFallback) {
    if (DateFormatPattern(static_cast<std::size_t>(index)).Search(value)) return index;
  }
  return -1;
}

std::string_view TDateFormatDetector::Detect(std::string_view value) const {
  int index = DetectIndex(value);
  return index < 0 ? kCannotDetect : DateFormatTable()[static_cast<std::size_t>(index)].Name;
}

}  // namespace rowspill
