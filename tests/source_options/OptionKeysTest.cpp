// Keys, fallback keys and list forms of the option objects that need no
// database.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "source/QuerySourceOptions.h"
#include "source/SourceItemsOptions.h"
#include "source/SourceQueryOptions.h"
#include "source/SourceTableOptions.h"
#include "source/TableSourceOptions.h"

namespace rowspill {
namespace {

// Wraps the given key lines in text that starts with an [Unload] header, so each test supplies
// only the keys and then loads from section "Unload".
TIniFile Ini(const std::string& body) {
  TIniFile ini;
  ini.SetText("[Unload]\r\n" + body);
  return ini;
}

// One row of the split table: the stored text and the names it must give, in order.
struct SplitCase {
  const char* text;
  std::vector<std::string> fields;
};

TEST(SelectedFieldsSplit, QuoteAwareAndBlanksInsideNamesKept) {
  // Blanks around a name are trimmed but a blank inside stays ("Ship To,ID" gives "Ship To"). A
  // doubled quote inside quotes is one quote, so the comma in "Odd, ""Col""" does not split. Empty
  // fields from ",," or a trailing comma are dropped, and empty text gives no names.
  const SplitCase cases[] = {
      {"Name,ID", {"Name", "ID"}},
      {"  Name , ID  ", {"Name", "ID"}},
      {"\"Ship To\",ID", {"Ship To", "ID"}},
      {"Ship To,ID", {"Ship To", "ID"}},
      {"\"Odd, \"\"Col\"\"\",X", {"Odd, \"Col\"", "X"}},
      {"\"a\"\"\",\"\"\"b\"", {"a\"", "\"b"}},
      {"a,,b,", {"a", "b"}},
      {"", {}},
      {"\"Zoë Name\"", {"Zoë Name"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitSelectedFields(c.text).Items(), c.fields) << c.text;
}

// DelimitedText writes the quoted form, and SplitSelectedFields must give back the same list,
// including names with blanks, commas, quotes and non-ASCII letters.
TEST(SelectedFieldsSplit, ReadsBackTheWrittenForm) {
  const TStringList names{"ID", "Ship To", "Odd, \"Col\"", "a\"b", "Zoë"};
  EXPECT_EQ(SplitSelectedFields(names.DelimitedText()), names);
}

// A non-empty SelectedItems wins over Tables. An empty one falls back to Tables, then Collections,
// then TableMaps. TableMaps holds "flag#name" parts joined by "|" and keeps names whose flag is
// true (True, 1, -1); an empty trailing part is skipped.
TEST(SourceItemsOptions, ReadsSelectedItemsThenOlderKeys) {
  struct Case {
    const char* body;
    std::vector<std::string> items;
  } cases[] = {
      {"SelectedItems=T1,\"My Table\"\r\nTables=X\r\n", {"T1", "My Table"}},
      {"SelectedItems=\r\nTables=A,B\r\nCollections=C\r\n", {"A", "B"}},
      {"Collections=C,D\r\n", {"C", "D"}},
      {"TableMaps=True#T1|False#T2|1#T3\r\n", {"T1", "T3"}},
      {"TableMaps=0#T1|-1#Two Words|\r\n", {"Two Words"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TSourceItemsOptions o;
    // The stale item shows that loading replaces the list instead of adding to it, even when the
    // file has no keys at all (the last case expects an empty list).
    o.SelectedItems.Add("stale");
    o.LoadFromIni(Ini(c.body), "Unload");
    EXPECT_EQ(o.SelectedItems.Items(), c.items) << c.body;
  }
}

TEST(SourceItemsOptions, BadTableMapsPartFailsTheLoad) {
  // A TableMaps part without "#", or with a flag that is not a boolean, makes the whole load throw
  // EConvertError.
  for (const char* body : {"TableMaps=True#T1|T2\r\n", "TableMaps=maybe#T1\r\n"}) {
    TSourceItemsOptions o;
    EXPECT_THROW(o.LoadFromIni(Ini(body), "Unload"), EConvertError) << body;
  }
}

TEST(SourceItemsOptions, RoundTripsNamesWithBlanksCommasAndQuotes) {
  TSourceItemsOptions a, b;
  a.SelectedItems = TStringList{"Orders", "Order Lines", "x,y", "q\"t"};
  TIniFile ini;
  a.SaveToIni(ini, "Unload");
  // Plain names are written bare. Names holding a blank, comma or quote are quoted, with inner
  // quotes doubled.
  EXPECT_EQ(ini.ReadString("Unload", "SelectedItems", ""), "Orders,\"Order Lines\",\"x,y\",\"q\"\"t\"");
  b.LoadFromIni(ini, "Unload");
  EXPECT_EQ(b.SelectedItems, a.SelectedItems);
  EXPECT_TRUE(a.Equals(b));
  // The same names in another order: Equals compares the list in order, so a reorder counts as a
  // change.
  b.SelectedItems = TStringList{"Order Lines", "Orders", "x,y", "q\"t"};
  EXPECT_FALSE(a.Equals(b));
}

TEST(SourceQueryOptions, LineBreaksStoredAsMarkAndReadBack) {
  TSourceQueryOptions a, b;
  a.Sql = "select *\r\nfrom Orders\nwhere ID > 1";
  TIniFile ini;
  a.SaveToIni(ini, "Unload");
  // CRLF and a lone LF are both written as the {<br>} mark, which keeps the value on one ini line.
  // Reading turns each mark into CRLF, so the lone LF comes back as CRLF.
  EXPECT_EQ(ini.ReadString("Unload", "Sql", ""), "select *{<br>}from Orders{<br>}where ID > 1");
  b.LoadFromIni(ini, "Unload");
  EXPECT_EQ(b.Sql, "select *\r\nfrom Orders\r\nwhere ID > 1");
}

TEST(SourceQueryOptions, EqualsComparesTrimmedText) {
  TSourceQueryOptions a, b;
  a.Sql = "  select 1\r\n";
  b.Sql = "select 1";
  // Leading blanks and the trailing line break do not count.
  EXPECT_TRUE(a.Equals(b));
  b.Sql = "select 2";
  EXPECT_FALSE(a.Equals(b));
}

TEST(SourceTableOptions, ReadsOlderTableKeyWhenSourceTableEmpty) {
  TSourceTableOptions o;
  // An empty SourceTable key falls back to the older Table key; a non-empty one wins.
  o.LoadFromIni(Ini("SourceTable=\r\nTable=Legacy\r\n"), "Unload");
  EXPECT_EQ(o.SourceTable, "Legacy");
  o.LoadFromIni(Ini("SourceTable=Orders\r\nTable=Legacy\r\n"), "Unload");
  EXPECT_EQ(o.SourceTable, "Orders");
  TSourceTableOptions other;
  other.SourceTable = "Orders";
  other.Schema = "elsewhere";  // not part of the comparison
  EXPECT_TRUE(o.Equals(other));
}

TEST(QuerySourceOptions, RunTextLosesOneTrailingSemicolon) {
  // The text is trimmed and at most one final semicolon is dropped. The blank before it survives
  // ("select 1 "), and a semicolon that is not the last character stays.
  const std::pair<const char*, const char*> cases[] = {
      {"select 1;", "select 1"},
      {"select 1;;", "select 1;"},
      {"  select 1 ;\r\n", "select 1 "},
      {"select ';'", "select ';'"},
  };
  TQuerySourceOptions q;
  for (const auto& [text, run] : cases) {
    q.QueryOptions().Sql = text;
    EXPECT_EQ(q.GetRunSql(), run) << text;
  }
}

TEST(QuerySourceOptions, DescriptionCutsLongTextAt80Characters) {
  TQuerySourceOptions q;
  // 7 + 93 = 100 characters, so the result is the first 80 followed by " ...". The 84-character
  // text below comes back whole.
  const std::string hundred = "select " + std::string(93, 'x');
  q.QueryOptions().Sql = hundred;
  EXPECT_EQ(q.GetDescription(), hundred.substr(0, 80) + " ...");
  const std::string short84 = std::string(84, 'y');
  q.QueryOptions().Sql = short84;
  EXPECT_EQ(q.GetDescription(), short84);
  // Characters, not bytes: a cut never splits a letter.
  std::string wide;
  // 90 two-byte letters are 180 bytes. The expected result keeps 80 letters, which is 160 bytes.
  for (int i = 0; i < 90; ++i) wide += "é";
  q.QueryOptions().Sql = wide;
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += "é";
  EXPECT_EQ(q.GetDescription(), expected + " ...");
}

TEST(QuerySourceOptions, ItemNameIsDataAndKeysRoundTrip) {
  TQuerySourceOptions a, b;
  EXPECT_EQ(a.ItemName, "Data");
  EXPECT_EQ(a.GetShortName(), "Data");
  a.QueryOptions().Sql = "select ID,\r\nName from Orders";
  // SelectedColumns holds zero-based indexes, and the Columns key stores them one-based, so
  // {"1","0"} is written "2|1".
  a.SelectedColumns = TStringList{"1", "0"};
  a.MapColumns = true;
  TIniFile ini;
  a.SaveToIni(ini, "Unload");
  EXPECT_EQ(ini.GetText(), "[Unload]\r\nColumns=2|1\r\nMapColumns=1\r\nSql=select ID,{<br>}Name from Orders\r\n");
  b.LoadFromIni(ini, "Unload");
  EXPECT_TRUE(a.Equals(b));
  b.QueryOptions().Sql = "select 2";
  EXPECT_FALSE(a.Equals(b));
}

TEST(QuerySourceOptions, SelectionOfSomeColumnsMeansAllColumns) {
  // With three origin columns, a selection naming only some of them ({2,0}) or one holding an
  // index past the last column ({0,1,5}) is cleared, which means all columns. A reordering of all
  // three is kept.
  TQuerySourceOptions q;
  q.OriginColumns = TStringList{"A", "B", "C"};
  q.SelectedColumns = TStringList{"2", "0"};
  q.CheckSelectedColumns();
  EXPECT_TRUE(q.SelectedColumns.Empty());
  q.SelectedColumns = TStringList{"2", "1", "0"};
  q.CheckSelectedColumns();
  EXPECT_EQ(q.SelectedColumns.Count(), 3);
  q.SelectedColumns = TStringList{"0", "1", "5"};
  q.CheckSelectedColumns();
  EXPECT_TRUE(q.SelectedColumns.Empty());
}

}  // namespace
}  // namespace rowspill
