// The delimited text export view's choices without the window: defaults per
// text type, the offered delimiter and quote lists with custom entries, the
// file type a starting delimiter implies, and the delimiter and quote the
// view remembers for the user under the product's settings key.
#pragma once

#include <string>
#include <vector>

namespace rowspill {

class TSettingsStore;

struct TTxtTypeDefaults {
  std::string Delimiter;  // a delimiter name or text ("TAB", "|", ",")
  std::string QuotedBy;   // the quote text or "None"
  std::string DefaultExt;
  std::string Filter;
};

// Defaults of "Txt", "Csv" and "Tsv" (ignoring case); any other type gets
// those of "Txt".
TTxtTypeDefaults GetTxtTypeDefaults(const std::string& textType);
// The defaults with the remembered choices applied: a stored "QuotedBy"
// replaces the quote of every type, a stored "Delimiter" the delimiter of
// Txt only. A value missing from the store is created empty.
TTxtTypeDefaults LoadTxtViewDefaults(const std::string& textType, TSettingsStore& store);
// Remembers the delimiter and quote texts, each only when not empty.
void SaveTxtViewChoices(const std::string& delimiter, const std::string& quotedBy, TSettingsStore& store);

// "|" gives "txt", "," gives "csv", "TAB" gives "tsv"; any other delimiter
// (a remembered custom one, which only Txt takes) gives "txt".
std::string TxtFileTypeFromDelimiter(const std::string& delimiter);

// ",", "|", "#", "TAB", "WHITESPACE".
std::vector<std::string> TxtDelimiterChoices();
// "\"", "'", "None".
std::vector<std::string> TxtQuoteChoices();
// Adds a custom entry when the list lacks it; returns its position (the one
// to select). An empty text is not added and gives -1.
int AddCustomChoice(std::vector<std::string>& choices, const std::string& text);

}  // namespace rowspill
