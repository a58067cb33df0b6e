#include "model/ConvertRowsSelectOptions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "services/Log.h"

namespace rowspill {

namespace {

// A row count from the session file. A count too large for the counter is
// the largest count, never 0 (which would export no rows and report it as a
// success); a number written with a fraction or an exponent ("1e9") counts
// by its value. Negative counts mean nothing and read as 0, as does text
// that is no number at all; both are logged.
int ReadCount(const TIniFile& ini, const std::string& section, const char* key) {
  const std::string text = Trim(ini.ReadString(section, key, ""));
  if (text.empty()) return 0;
  if (auto v = TryStrToInt(text)) {
    if (*v >= 0) return *v;
  } else {
    double d = 0;
    const char* end = text.data() + text.size();
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(begin, end, d);
    if (p == end && (ec == std::errc() || ec == std::errc::result_out_of_range) && !std::isnan(d) && d >= 0) {
      constexpr int largest = std::numeric_limits<int32_t>::max();
      if (ec == std::errc() && d <= largest) return static_cast<int>(d);
      LogRunWarning(std::string(key) + "=" + text + " is larger than the largest row count; " + key +
                       " is " + IntToStr(largest) + ".");
      return largest;
    }
  }
  LogRunWarning(std::string(key) + "=" + text + " is not a row count; " + key + " is 0.");
  return 0;
}

}  // namespace

bool TConvertRowsSelectOptions::IsPart() const { return LowerCase(LoadRowsType) == "part"; }

void TConvertRowsSelectOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  LoadRows = ReadCount(ini, section, "LoadRows");
  SkipRows = ReadCount(ini, section, "SkipRows");
}

}  // namespace rowspill
