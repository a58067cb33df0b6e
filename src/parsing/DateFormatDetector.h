// TDateFormatDetector: names the layout of one date/time text by the ordered
// detection table (DateFormatTable.h). Stateless apart from per-thread scratch
// space; a const detector may be used from any thread.
#pragma once

#include <string_view>

namespace rowspill {

inline constexpr std::string_view kCannotDetect = "Cannot Detect";

class TDateFormatDetector {
 public:
  // The format name of the first table row that matches the trimmed,
  // upper-cased, unquoted text; else the spreadsheet forms tried on the value
  // as given; else kCannotDetect. The answer refers to static storage.
  std::string_view Detect(std::string_view value) const;

  // Index of the detected row in DateFormatTable(), or -1.
  int DetectIndex(std::string_view value) const;
};

}  // namespace rowspill
