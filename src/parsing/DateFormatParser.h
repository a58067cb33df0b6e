// TDateFormatParser: date formats for one target database type. Detects the
// layout of date texts, names it in the database's notation, rewrites values
// so the database accepts them, and reads values into TDateTimeValue.
// The base class serves when no database type is set; one subclass per
// database type overrides the four hooks (rewrite formats, Rewrite, Prepare,
// notation). Tables are built once in the constructor and never change.
// Not thread-safe: the caches and the working text belong to one owner on one
// thread. Values are taken as string_view and need only live for the call.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/FieldType.h"
#include "parsing/DateFormatDetector.h"
#include "parsing/DateLocaleTranslator.h"
#include "parsing/DateTimeValue.h"

namespace rowspill {

inline constexpr std::string_view kDetectPerRecord = "detect per record";
inline constexpr std::string_view kAutoDetect = "Auto Detect";

// Sample rows: each row one text per source column.
using TSampleRow = std::vector<std::string>;
using TSampleRows = std::vector<TSampleRow>;

enum class TDateParseStatus {
  Parsed,      // the value matched and every part is in range
  NoMatch,     // the value does not have the layout of the format
  OutOfRange,  // the layout matched but a part is impossible (month 13, 30 February)
};

class TDateFormatParser {
 public:
  TDateFormatParser();
  virtual ~TDateFormatParser();
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  // Class name as registered ("TDateFormatParser", "TMsSqlDateFormatParser").
  virtual std::string_view ClassName() const { return "TDateFormatParser"; }

  // Format name -> this database's notation. The base returns it unchanged.
  virtual std::string ToDBNotation(std::string_view formatName) const;
  // ToDBNotation(DetectFormat(value)); DefaultFormat when nothing is detected.
  virtual std::string DetectDBFormat(std::string_view value);
  // The format text a string-to-date function of the database takes. A text
  // holding the placeholder word "ParamName" is a whole expression whose
  // literals are already escaped; any other text is a bare format that the
  // caller escapes before putting it inside a string literal. The base
  // returns the format unchanged.
  virtual std::string ToDBFunctionFormat(std::string_view format, TFieldType fieldType) const;

  void ClearCaches();
  std::string DefaultFormat() const;  // ToDBNotation("yyyy-mm-dd hh24:mi:ss")
  // ClearCaches, then detection. The answer refers to static storage.
  std::string_view DetectFormat(std::string_view value);
  // Format of the last usable sample text of the column, in database
  // notation; DefaultFormat when there is none or it cannot be detected.
  std::string DetectColumnFormat(const TSampleRows& rows, std::size_t column);
  // Format name of the last non-empty sample text of the column, or
  // "CANNOT DETECT" when there is none.
  std::string DetectColumnFormatName(const TSampleRows& rows, std::size_t column);

  // The value (without surrounding blanks) rewritten for this database under
  // 'format' (a notation, a format name or "detect per record"). Never fails;
  // text that does not fit its format passes through. The result stays valid
  // until the next call.
  const std::string& ConvertValue(std::string_view value, std::string_view format);

  // Reads 'value' (without surrounding blanks) with 'format' (format name,
  // notation, "detect per record" or "Auto Detect"). A value that does
  // not match gives 1900-01-01 00:00:00; a part out of range raises
  // EConvertError "'<value>' is not a valid date and time".
  TDateTimeValue ParseDateTime(std::string_view value, std::string_view format);
  // The same without exceptions: the status says what happened; 'result' is
  // set only when the status is Parsed.
  TDateParseStatus TryParseDateTime(std::string_view value, std::string_view format,
                                    TDateTimeValue& result);

  // "Auto Detect", then the notation of every format in detection order.
  const std::vector<std::string>& FormatChoices() const { return tables_->FormatChoices; }
  // "yyyy-mm-ddThh24:mi:ss.fffTZR" for ISODate formats, else the format;
  // then ToDBNotation.
  std::string IsoFormatFor(std::string_view format) const;

  const TDateFormatDetector& Detector() const { return detector_; }
  const TDateLocaleTranslator& Translator() const { return *translator_; }
  // Replaces the local date names (the program's settings); clears the caches.
  void SetTranslator(std::unique_ptr<TDateLocaleTranslator> translator);

  // The decimal separator of spreadsheet serial numbers besides "." (default ".").
  char DecimalSeparator() const { return decimalSeparator_; }
  void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }

  // Format names that this database's Rewrite handles, in order.
  const std::vector<std::string>& RewriteFormats() const { return tables_->RewriteFormats; }

 protected:
  // What is known about the effective format of the value being converted.
  struct TFormatInfo {
    std::string Name;
    int TableIndex = -1;   // row of the detection table, -1 for other names
    int RewriteCode = -1;  // code given to AddRewriteFormat, -1 when none
    bool HasF = false;     // holds "f" (a fraction)
    bool HasTZR = false;
    bool HasISODate = false;
    bool HasDy = false;
    bool HasDyComma = false;
    bool HasAM = false;
    bool HasMON = false;  // holds "MON" in any case
  };

  struct TDeferBuild {};
  // For subclasses: they call Build() at the end of their own constructor so
  // that the tables see their overrides.
  explicit TDateFormatParser(TDeferBuild);
  // The tables depend only on the parser's class (its notation and rewrite
  // rules), and a session makes several parsers: each class builds them
  // once and its parsers share them.
  void Build();

  virtual void InitRewriteFormats() {}
  virtual void Rewrite() {}
  virtual void Prepare() {}

  // Registers a rewrite format; 'code' is what Rewrite() switches on. Only
  // from InitRewriteFormats, while the tables are built.
  void AddRewriteFormat(std::string_view formatName, int code);

  // The working state of ConvertValue.
  std::string& Work() { return work_; }
  const TFormatInfo& Effective() const { return *effective_; }
  const std::string& FormatArgument() const { return formatArg_; }
  // Set by a Rewrite that already removed the time-zone offset, so that
  // StripTimeZone does not take the end of the time for a second offset.
  void MarkZoneStripped() { zoneStripped_ = true; }

  // Preparation steps on the working text.
  void StripFraction();
  void StripTimeZone();
  void StripTimeZoneAlways();  // the offset search without the format test
  void UnwrapIsoDate();
  void ReplaceT();
  void StripTrailingZ();
  void StripWeekday();
  void LocalAmPmStep();
  void LocalMonthNamesStep();
  void MonthNumbersStep();
  void TrimWork();

  // The captured fields of the working text under the effective format's
  // pattern, read the way ParseDateTime reads them (texts, unchecked).
  struct TDateFields {
    std::string_view Year, Month, Day, Hour, Minute, Second, Fraction;
    bool YearIsTwoDigit = false;
    bool MonthIsName = false;
    std::size_t TimeEnd = 0;         // end of the last time field in the text
    std::size_t YearStart = 0;       // start of the year field
    bool Matched = false;
  };
  TDateFields ReadFields(std::string_view text, int tableIndex) const;

 private:
  struct TBuiltTables {
    std::vector<TFormatInfo> TableInfos;
    // Lower-cased notation -> rows of the detection table that give it.
    std::unordered_map<std::string, std::vector<int>> NotationTable;
    std::vector<std::string> RewriteFormats;
    std::unordered_map<std::string, int> OtherRewriteCodes;  // names outside the table
    std::vector<std::string> FormatChoices;
  };
  std::shared_ptr<const TBuiltTables> BuildTables();
  void ResolveFormat(std::string_view format);
  const TFormatInfo& InfoForIndex(int index) const { return tables_->TableInfos[static_cast<std::size_t>(index)]; }
  TFormatInfo MakeInfo(std::string_view name) const;
  // Table index for a format given as a name or a notation; -1 when unknown.
  // A notation shared by several names picks the first whose pattern matches.
  int ResolveIndex(std::string_view format, std::string_view value) const;
  void ExcelNumberToText();
  bool InCache(const std::vector<std::string>& cache, std::string_view name) const;

  TDateFormatDetector detector_;
  std::unique_ptr<TDateLocaleTranslator> translator_;
  std::shared_ptr<const TBuiltTables> tables_;
  TBuiltTables* building_ = nullptr;  // while InitRewriteFormats runs
  std::vector<std::string> monthCache_;
  std::vector<std::string> amPmCache_;
  char decimalSeparator_ = '.';

  // Working state of ConvertValue; the resolution of the format argument is
  // kept while the same argument comes again.
  std::string work_;
  std::string formatArg_;
  bool formatResolved_ = false;
  bool perRecord_ = false;
  std::vector<int> candidates_;  // rows for an ambiguous notation
  TFormatInfo adhocInfo_;        // for format texts outside the table
  const TFormatInfo* effective_ = nullptr;
  bool zoneStripped_ = false;
  std::string scratch_;
};

}  // namespace rowspill
