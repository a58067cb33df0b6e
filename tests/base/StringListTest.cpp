/*
 * Checks TStringList's delimited-text writing and reading, its name=value access and its CRLF text
 * form, plus the StrUtils helpers SplitList, TryStrToInt/StrToInt and TryStrToBool. Each test
 * builds values and compares them with expected results. The reading and integer cases run as
 * tables in a loop, with the input streamed into each failure message.
 */
#include "base/StringList.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/StrUtils.h"

namespace rowspill {
namespace {

TEST(StringList, DelimitedTextQuotesOnlyWhatNeedsIt) {
  TStringList l{"ID", "First Name", "a,b", "say \"hi\"", ""};
  // "ID" stays bare, while the items with a blank, a comma or a quote, and the empty item, are
  // quoted. An inner quote is doubled, so say "hi" becomes "say ""hi""", and the empty item is
  // written as "" so it still counts as an item.
  EXPECT_EQ(l.DelimitedText(), "ID,\"First Name\",\"a,b\",\"say \"\"hi\"\"\",\"\"");
}

TEST(StringList, DelimitedTextRoundTrips) {
  // The trailing "x" puts the empty item in the middle, where its quoted form must read back as
  // one empty item.
  TStringList l{"ID", "First Name", "a,b", "say \"hi\"", "", "x"};
  TStringList back;
  back.SetDelimitedText(l.DelimitedText());
  EXPECT_EQ(back, l);
}

TEST(StringList, ReadingSplitsAtCommasAndUnquotedBlanks) {
  using namespace std::string_view_literals;
  // The sv literals keep their embedded NULs, which a plain char pointer would cut off at the
  // first NUL.
  struct Case {
    std::string_view text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      // A NUL separates like any other control character.
      {"a\0b"sv, {"a", "b"}},
      {"\0"sv, {}},
      {"a,\0,b"sv, {"a", "", "b"}},
      {"\"a\0b\",c"sv, {std::string("a\0b", 3), "c"}},
      {"\"unterminated"sv, {"unterminated"}},
      {"a b", {"a", "b"}},
      {" a , b ", {"a", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {}},
      {"\"x\"\"y\"", {"x\"y"}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetDelimitedText(c.text);
    // Streaming the text names the failing input in the report.
    EXPECT_EQ(l.Items(), c.items) << c.text;
  }
}

TEST(StringList, NameValueAccess) {
  TStringList l;
  l.SetValue("Date", "yyyy-mm-dd");
  l.SetValue("x", "1=2");
  // Lookup ignores the case of the name, so "DATE" finds "Date". The value is everything after the
  // first '=', which keeps "1=2" whole.
  EXPECT_EQ(l.Values("DATE"), "yyyy-mm-dd");
  EXPECT_EQ(l.Values("x"), "1=2");
  EXPECT_EQ(l.Names(1), "x");
  // Setting an empty value removes the entry instead of storing "date=", and this also ignores
  // case, so Count drops from 2 to 1.
  l.SetValue("date", "");
  EXPECT_EQ(l.IndexOfName("Date"), -1);
  EXPECT_EQ(l.Count(), 1);
}

TEST(StringList, TextUsesCrLf) {
  TStringList l;
  l.SetText("a\r\nb\nc\rd");
  // CRLF, a lone LF and a lone CR each end a line, and Text writes CRLF after every line, the last
  // included.
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
}

TEST(StrUtils, SplitListKeepsEmptyEntries) {
  // The blanks around the whole text do not survive, but the empty item between the two bars is
  // kept.
  EXPECT_EQ(SplitList(" a||b ", "|"), (std::vector<std::string>{"a", "", "b"}));
  // Empty input gives one empty item, unlike SetDelimitedText(""), which gives none.
  EXPECT_EQ(SplitList("", "|"), (std::vector<std::string>{""}));
}

TEST(StrUtils, IntegerForms) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"42", 42},      {"-7", -7},   {"+3", 3},        {"0x10", 16}, {"$FF", 255},
               {"$FFFFFFFF", -1}, {"", {}},   {" 1", {}},       {"1 ", {}},   {"1e3", {}},
               {"0x", {}},       {"$", {}},   {"99999999999", {}}, {"-", {}}};
  for (const auto& c : cases) EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
  EXPECT_THROW(StrToInt("abc"), EConvertTextError);
  try {
    StrToInt("abc");
  } catch (const EConvertError& e) {
    // The message quotes the rejected text.
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(StrUtils, BooleanWords) {
  // "-1" counts as true and case is ignored for TRUE/False, but other words such as "yes" give no
  // value.
  EXPECT_EQ(TryStrToBool("-1"), true);
  EXPECT_EQ(TryStrToBool("TRUE"), true);
  EXPECT_EQ(TryStrToBool("False"), false);
  EXPECT_EQ(TryStrToBool("0"), false);
  EXPECT_EQ(TryStrToBool("yes"), std::nullopt);
}

}  // namespace
}  // namespace rowspill
