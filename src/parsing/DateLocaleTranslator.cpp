/*
 * Converts a translator's local AM/PM designators and short month names into English tokens, and
 * then into month numbers. Each edit works on a string in place, and each string_view overload
 * copies its input and calls the in-place version. MonthNamesToNumbers chains TranslateMonthNames,
 * lower-casing and a numeric replacement, so it finds English abbreviations whether they were
 * written in the text or produced by the translation.
 */
#include "parsing/DateLocaleTranslator.h"

#include "parsing/TextUtil.h"

namespace rowspill {

namespace {

constexpr std::array<std::string_view, 12> kEnglish = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 12> kEnglishFull = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

}  // namespace

const std::array<std::string_view, 12>& TDateLocaleTranslator::EnglishMonthAbbreviations() {
  return kEnglish;
}

TDateLocaleTranslator::TDateLocaleTranslator()
    : TDateLocaleTranslator("AM", "PM",
                            {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                             "Nov", "Dec"}) {}

TDateLocaleTranslator::TDateLocaleTranslator(std::string amDesignator, std::string pmDesignator,
                                             std::array<std::string, 12> shortMonthNames)
    : am_(std::move(amDesignator)), pm_(std::move(pmDesignator)), months_(std::move(shortMonthNames)) {}

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view text) const {
  // An empty designator is skipped, so it never counts as a match.
  return (!am_.empty() && text::Contains(text, am_)) || (!pm_.empty() && text::Contains(text, pm_));
}

void TDateLocaleTranslator::TranslateAmPm(std::string& text) const {
  // AM is replaced before PM, and only the first occurrence of each is replaced.
  text::ReplaceFirst(text, am_, "AM");
  text::ReplaceFirst(text, pm_, "PM");
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view text) const {
  std::string r(text);
  TranslateAmPm(r);
  return r;
}

bool TDateLocaleTranslator::HasLocalMonthName(std::string_view text) const {
  for (const std::string& m : months_) {
    if (!m.empty() && text::Contains(text, m)) return true;
  }
  return false;
}

void TDateLocaleTranslator::TranslateMonthNames(std::string& text) const {
  // Months are handled in order 1..12 and only the first occurrence of each local name is
  // replaced, so a text naming one month twice keeps the second in its local form.
  for (std::size_t i = 0; i < 12; ++i) text::ReplaceFirst(text, months_[i], kEnglish[i]);
}

std::string TDateLocaleTranslator::TranslateMonthNames(std::string_view text) const {
  std::string r(text);
  TranslateMonthNames(r);
  return r;
}

void TDateLocaleTranslator::MonthNamesToNumbers(std::string& text) const {
  TranslateMonthNames(text);
  text::LowerCaseInPlace(text);
  for (std::size_t i = 0; i < 12; ++i) {
    std::size_t pos = text.find(kEnglish[i]);
    if (pos == std::string::npos) continue;
    std::size_t len = kEnglish[i].size();
    // Take the rest of a full month name with it ("december", "sept").
    std::string_view full = kEnglishFull[i];
    std::size_t n = len;
    while (n < full.size() && pos + n < text.size() && text[pos + n] == full[n]) ++n;
    bool wordEnds = pos + n >= text.size() || !text::IsAsciiLetter(text[pos + n]);
    // The longer match is used only if a non-letter or the end of the text follows it. "12
    // december 2020" becomes "12 12 2020", while "decemberx" keeps len 3 and leaves "emberx".
    if (n > len && wordEnds) len = n;
    static constexpr std::string_view kNumbers[] = {"1", "2", "3", "4", "5", "6",
                                                    "7", "8", "9", "10", "11", "12"};
    // The inserted digits contain no letters, so later months' searches cannot match inside them.
    text.erase(pos, len);
    text.insert(pos, kNumbers[i]);
  }
}

std::string TDateLocaleTranslator::MonthNamesToNumbers(std::string_view text) const {
  std::string r(text);
  MonthNamesToNumbers(r);
  return r;
}

}  // namespace rowspill
