// TNumberFormatParser: recognises how a number or truth value is written
// (decimal comma, yes/no words, hexadecimal, dollar sign, NumberInt(...),
// NumberLong(...)) and rewrites it as a plain number text. Holds only the
// decimal separator; const use from several threads is safe.
#pragma once

#include <string>
#include <string_view>

#include "base/FieldType.h"

namespace rowspill {

// Ordinals are fixed; names are written to logs (NumberFormatName).
enum TNumberFormat : int {
  nfUndefined,
  nfNethedland,  // decimal comma: 1.234,5 and a trailing minus
  nfBoolean,
  nfHex,
  nfDollar,
  nfNumberInt,
  nfNumberLong,
  nfNormal,
};

// "nfNormal" for nfNormal, ...
std::string_view NumberFormatName(TNumberFormat format);

class TNumberFormatParser {
 public:
  // The user's decimal separator; "." unless the program's settings say
  // otherwise (the process locale is never consulted).
  explicit TNumberFormatParser(char decimalSeparator = '.') : decimalSeparator_(decimalSeparator) {}

  char DecimalSeparator() const { return decimalSeparator_; }

  // Never nfUndefined.
  TNumberFormat DetectNumberFormat(std::string_view text) const;
  // For a column of a numeric field type an exponent-shaped text ("1E20") is
  // an ordinary number, not hexadecimal digits.
  TNumberFormat DetectNumberFormat(std::string_view text, TFieldType fieldType) const;

  // The text rewritten as a plain number with the locale's decimal separator.
  // nfHex text beyond 64 bits raises EConvertTextError
  // "'<text>' is not a valid integer value".
  std::string NormalizeNumber(std::string_view text, TNumberFormat format) const;

  // The literal for an SQL statement: NormalizeNumber, the separator made
  // ".", checked to be a plain number (sign, digits, one point, exponent) and
  // written back in general floating-point form; a number of more than 15
  // significant digits keeps its exact digits. Anything else raises
  // EConvertTextError "'<text>' is not a valid floating point value".
  std::string NormalizeNumberLiteral(std::string_view text, TNumberFormat format) const;

 private:
  char decimalSeparator_;
};

// A plain number with "." as decimal point and an optional exponent, blanks
// around allowed ("12", "-3.5", "1e-3", " 7 "). Used to mark sample columns
// numeric.
bool IsNumberText(std::string_view text);

// General floating-point text with up to 'precision' significant digits:
// fixed notation while the integer part has at most 'precision' digits and
// the value is at least 0.00001, else d.dddE[-]x ("26", "0.5", "1E20",
// "9.22337203685478E18"). "." as decimal point.
std::string FormatFloatGeneral(double value, int precision = 15);

}  // namespace rowspill
