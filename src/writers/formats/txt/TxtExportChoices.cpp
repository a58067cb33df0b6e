/*
 * Supplies the delimited text export view's choice logic without any window. Defaults come per
 * text type from GetTxtTypeDefaults, and LoadTxtViewDefaults lays the delimiter and quote
 * remembered under ProductRegKey over them. SaveTxtViewChoices skips empty texts, so a blank
 * choice never erases a remembered one. The offered lists can be extended with custom entries.
 */
#include "writers/formats/txt/TxtExportChoices.h"

#include "base/StrUtils.h"
#include "services/SettingsStore.h"
#include "writers/FileNames.h"

namespace rowspill {

namespace {
// A value absent from the store is written back empty so later reads find the key. Both an absent
// value and a stored empty one come back as an empty string, which callers treat as nothing
// remembered.
std::string ReadRemembered(TSettingsStore& store, const char* name) {
  std::optional<std::string> value = store.ReadValue(ProductRegKey, name);
  if (!value) {
    store.WriteValue(ProductRegKey, name, "");
    return std::string();
  }
  return *value;
}
}  // namespace

TTxtTypeDefaults GetTxtTypeDefaults(const std::string& textType) {
  // Later checks win: "Csv" gives "," and "csv", "Tsv" gives "TAB" and "tsv", and anything else
  // keeps "|" and "txt"; the quote is "'" for every type.
  std::string delimiter = "|", fileType = "txt";
  if (SameText(textType, "Csv")) delimiter = ",", fileType = "csv";
  if (SameText(textType, "Tsv")) delimiter = "TAB", fileType = "tsv";
  TFileTypeInfo info = GetFileTypeInfo(fileType);
  return {delimiter, "'", info.DefaultExt, info.Filter};
}

TTxtTypeDefaults LoadTxtViewDefaults(const std::string& textType, TSettingsStore& store) {
  TTxtTypeDefaults d = GetTxtTypeDefaults(textType);
  std::string delimiter = ReadRemembered(store, "Delimiter");
  std::string quotedBy = ReadRemembered(store, "QuotedBy");
  if (!quotedBy.empty()) d.QuotedBy = quotedBy;
  // The remembered delimiter only applies when the type's default extension is "txt", so a Csv or
  // Tsv view keeps its own delimiter.
  if (!delimiter.empty() && d.DefaultExt == "txt") d.Delimiter = delimiter;
  return d;
}

void SaveTxtViewChoices(const std::string& delimiter, const std::string& quotedBy, TSettingsStore& store) {
  if (!delimiter.empty()) store.WriteValue(ProductRegKey, "Delimiter", delimiter);
  if (!quotedBy.empty()) store.WriteValue(ProductRegKey, "QuotedBy", quotedBy);
}

std::string TxtFileTypeFromDelimiter(const std::string& delimiter) {
  if (delimiter == ",") return "csv";
  if (delimiter == "TAB") return "tsv";
  return "txt";
}

std::vector<std::string> TxtDelimiterChoices() { return {",", "|", "#", "TAB", "WHITESPACE"}; }

std::vector<std::string> TxtQuoteChoices() { return {"\"", "'", "None"}; }

int AddCustomChoice(std::vector<std::string>& choices, const std::string& text) {
  if (text.empty()) return -1;
  // A linear search; a duplicate returns the existing position instead of adding a second entry.
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == text) return static_cast<int>(i);
  choices.push_back(text);
  return static_cast<int>(choices.size()) - 1;
}

}  // namespace rowspill
