/*
 * Checks the per-type defaults and remembered choices behind TXT export, using a settings store
 * backed by an INI file in a temporary folder. LoadTxtViewDefaults gives a type's delimiter,
 * quote, extension and filter, and SaveTxtViewChoices stores the last delimiter and quote for the
 * Txt type. The free functions map a delimiter to a file type and grow the delimiter list with
 * custom entries.
 */
#include "writers/formats/txt/TxtExportChoices.h"

#include <gtest/gtest.h>

#include "services/SettingsStore.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

TEST(TxtExportChoices, TypeDefaultsAndRememberedChoices) {
  test::TempDir dir;
  auto store = CreateFileSettingsStore(dir.File("settings.ini"));
  TTxtTypeDefaults tsv = LoadTxtViewDefaults("Tsv", *store);
  EXPECT_EQ(tsv.Delimiter, "TAB");
  EXPECT_EQ(tsv.QuotedBy, "'");
  EXPECT_EQ(tsv.DefaultExt, "tsv");
  EXPECT_EQ(tsv.Filter, "TSV file (*.tsv)|*.tsv");
  // Reading created both values empty.
  EXPECT_EQ(store->ReadValue(ProductRegKey, "Delimiter"), std::optional<std::string>(""));
  EXPECT_EQ(store->ReadValue(ProductRegKey, "QuotedBy"), std::optional<std::string>(""));

  // The second save has empty texts and is ignored, so the Txt load still returns the "#" and the
  // double quote from the first save.
  SaveTxtViewChoices("#", "\"", *store);
  SaveTxtViewChoices("", "", *store);  // empty texts are not remembered
  TTxtTypeDefaults txt = LoadTxtViewDefaults("Txt", *store);
  EXPECT_EQ(txt.Delimiter, "#");
  EXPECT_EQ(txt.QuotedBy, "\"");
  TTxtTypeDefaults csv = LoadTxtViewDefaults("CSV", *store);
  EXPECT_EQ(csv.Delimiter, ",");  // the remembered delimiter is for Txt only
  EXPECT_EQ(csv.QuotedBy, "\"");
  EXPECT_EQ(csv.Filter, "CSV file (*.csv)|*.csv");
}

TEST(TxtExportChoices, FileTypeFromDelimiterAndCustomEntries) {
  EXPECT_EQ(TxtFileTypeFromDelimiter("|"), "txt");
  EXPECT_EQ(TxtFileTypeFromDelimiter(","), "csv");
  EXPECT_EQ(TxtFileTypeFromDelimiter("TAB"), "tsv");
  EXPECT_EQ(TxtFileTypeFromDelimiter(";"), "txt");
  auto delimiters = TxtDelimiterChoices();
  EXPECT_EQ(delimiters, (std::vector<std::string>{",", "|", "#", "TAB", "WHITESPACE"}));
  // AddCustomChoice returns the index of an entry already in the list. It appends a new text and
  // returns its index, which is 5 after the five built-in entries. An empty text returns -1 and is
  // not added, so ";;" is added once and the size ends at 6.
  EXPECT_EQ(AddCustomChoice(delimiters, "|"), 1);
  EXPECT_EQ(AddCustomChoice(delimiters, ";;"), 5);
  EXPECT_EQ(AddCustomChoice(delimiters, ";;"), 5);
  EXPECT_EQ(AddCustomChoice(delimiters, ""), -1);
  EXPECT_EQ(delimiters.size(), 6u);
  EXPECT_EQ(TxtQuoteChoices(), (std::vector<std::string>{"\"", "'", "None"}));
}

}  // namespace
}  // namespace rowspill
