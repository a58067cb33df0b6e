// TDateLocaleTranslator: turns the local AM/PM designators and short month
// names of the user's date settings into English ones, and month names into
// month numbers. Lists are fixed at construction; the object holds no other
// state, so a const translator may be shared.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rowspill {

class TDateLocaleTranslator {
 public:
  // The program's date settings: the C locale's "AM"/"PM" and "Jan".."Dec".
  TDateLocaleTranslator();
  // Explicit local designators and twelve short month names (months 1..12).
  TDateLocaleTranslator(std::string amDesignator, std::string pmDesignator,
                        std::array<std::string, 12> shortMonthNames);

  // The text contains the local AM or PM designator (exact, case-sensitive).
  bool HasLocalAmPm(std::string_view text) const;
  // First local AM designator -> "AM", then first local PM designator -> "PM".
  void TranslateAmPm(std::string& text) const;
  std::string TranslateAmPm(std::string_view text) const;

  bool HasLocalMonthName(std::string_view text) const;
  // For months 1..12 in turn the first occurrence of the local short name
  // becomes the English abbreviation ("jan".."dec").
  void TranslateMonthNames(std::string& text) const;
  std::string TranslateMonthNames(std::string_view text) const;

  // TranslateMonthNames, then the whole text lower-cased and, for months 1..12
  // in turn, the first English abbreviation becomes the month number without
  // a leading zero. A full English month name ("december") is replaced whole,
  // so that no letters of it are left behind.
  void MonthNamesToNumbers(std::string& text) const;
  std::string MonthNamesToNumbers(std::string_view text) const;

  const std::string& AmDesignator() const { return am_; }
  const std::string& PmDesignator() const { return pm_; }
  const std::array<std::string, 12>& ShortMonthNames() const { return months_; }

  static const std::array<std::string_view, 12>& EnglishMonthAbbreviations();

 private:
  std::string am_;
  std::string pm_;
  std::array<std::string, 12> months_;
};

}  // namespace rowspill
