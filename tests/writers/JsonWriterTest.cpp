/*
 * Checks JSON export. Every export goes through TJsonExportOptions, which sets the layout and
 * array name before creating the writer; an optional destination TTableStruct supplies date
 * formats. The tests cover the exact bytes of the four layouts, where the array name comes from,
 * how each field type and special string is rendered, number normalisation in AppendJsonNumber,
 * and type marks taken from a source sample. They also cover a round trip through Python's json
 * parser for every layout and encoding, persistence and equality of the options, and set items
 * sharing one array.
 */
#include "writers/formats/json/JsonWriter.h"

#include <gtest/gtest.h>

#include "TextFormatKit.h"
#include "support/ExportOracle.h"
#include "support/TempDir.h"
#include "writers/formats/json/JsonExportOptions.h"
#include "writers/formats/json/JsonText.h"

namespace rowspill {
namespace {

using namespace test;

const std::vector<TCol> kIdName = {{"ID", ftInteger}, {"Name", ftString}};
const TValueRows kTwoRows = {{"1", "x"}, {"2", "y"}};

// The layout and array name are set on the options before CreateWriter, so ConfigWriter passes
// them on. The dest structure, when given, is attached to the writer before the run.
std::string Export(TempDir& dir, const std::string& format, const std::vector<TCol>& cols, const TValueRows& rows,
                   const std::string& encoding = "UTF-8", const std::string& arrayName = "Orders",
                   TTableStruct* dest = nullptr, const std::string& name = "out.json") {
  TJsonExportOptions options;
  options.JsonFormat = format;
  options.ArrayName = arrayName;
  options.CreateWriter();
  options.ConfigWriter();
  auto& w = dynamic_cast<TJsonWriter&>(*options.Writer());
  if (dest) w.SetDestTableStruct(dest);
  const std::string file = dir.File(name);
  RunWriter(w, cols, rows, file, encoding);
  return file;
}

// The bracketed layouts indent with tabs and put commas between records. One By One separates
// whole objects with commas and ends in CR LF, and the MongoDB format writes one compact object
// per line with no commas.
TEST(JsonWriter, FourLayouts) {
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"Array With Name",
       "{\r\n\t\"Orders\":\r\n\t[\r\n\t\t{\r\n\t\t\t\"ID\":1,\r\n\t\t\t\"Name\":\"x\"\r\n\t\t},\r\n\t\t{\r\n"
       "\t\t\t\"ID\":2,\r\n\t\t\t\"Name\":\"y\"\r\n\t\t}\r\n\t]\r\n}"},
      {"Array Without Name",
       "[\r\n\t{\r\n\t\t\"ID\":1,\r\n\t\t\"Name\":\"x\"\r\n\t},\r\n\t{\r\n\t\t\"ID\":2,\r\n\t\t\"Name\":\"y\"\r\n\t}\r\n]"},
      {"One By One", "{\r\n\t\"ID\":1,\r\n\t\"Name\":\"x\"\r\n},\r\n{\r\n\t\"ID\":2,\r\n\t\"Name\":\"y\"\r\n}\r\n"},
      {"MongoDB Export Format", "{\"ID\":1,\"Name\":\"x\"}\r\n{\"ID\":2,\"Name\":\"y\"}\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFileBytes(Export(dir, c.format, kIdName, kTwoRows, "ANSI")), c.text) << c.format;
    // The same in UTF-16: no comma is left behind whatever the unit size.
    EXPECT_EQ(ReadFileBytes(Export(dir, c.format, kIdName, kTwoRows, "Unicode")), Encode(c.text, "Unicode"))
        << c.format;
  }
  // With no rows, the brackets enclose one empty line.
  EXPECT_EQ(ReadFileBytes(Export(dir, "Array With Name", kIdName, {})), "{\r\n\t\"Orders\":\r\n\t[\r\n\r\n\t]\r\n}");
  EXPECT_EQ(ReadFileBytes(Export(dir, "Array Without Name", kIdName, {})), "[\r\n\r\n]");
}

// With no array name the file name without its extension is used, "daily report" here; a TableName
// takes precedence. The substr lengths, 21 and 14, cover only the opening lines.
TEST(JsonWriter, ArrayNameFallsBackToTableThenFileName) {
  TempDir dir;
  TJsonWriter w;
  w.SetJsonFormat("Array With Name");
  RunWriter(w, kIdName, {}, dir.File("daily report.json"), "UTF-8");
  EXPECT_EQ(ReadFileBytes(dir.File("daily report.json")).substr(0, 21), "{\r\n\t\"daily report\":\r\n");
  TJsonWriter t;
  t.SetJsonFormat("Array With Name");
  t.TableName = "Stock";
  RunWriter(t, kIdName, {}, dir.File("b.json"), "UTF-8");
  EXPECT_EQ(ReadFileBytes(dir.File("b.json")).substr(0, 14), "{\r\n\t\"Stock\":\r\n");
}

// Date formats come from dest: a "When" column with a format is rendered as a date even when its
// field type is ftString.
TEST(JsonWriter, ValueRendering) {
  TTableStruct dest;
  dest.DateFormats.SetValue("When", "yyyy-mm-dd hh24:mi:ss");
  struct Case {
    const char* label;
    TCol col;
    std::string value;
    std::string written;
  } cases[] = {
      {"integer", {"N", ftInteger}, "12", "12"},
      {"NULL integer", {"N", ftInteger}, "", "null"},
      {"NULL text", {"S", ftString}, "", "\"\""},
      {"quote and backslash", {"S", ftString}, "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", {"S", ftString}, std::string("\b\f\n\r\t\x01\x1F", 7), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\""},
      {"embedded object", {"S", ftString}, "{\"a\":1}", "{\"a\":1}"},
      {"embedded array", {"S", ftWideMemo}, "[1, {\"b\": [true]}]", "[1, {\"b\": [true]}]"},
      {"braces that are no JSON", {"S", ftString}, "{not json}", "\"{not json}\""},
      {"unbalanced array", {"S", ftString}, "[1,2", "\"[1,2\""},
      {"float", {"F", ftFloat}, "1.5e-07", "1.5e-07"},
      {"decimal", {"D", ftBCD}, "-0.50", "-0.50"},
      {"plain number forms", {"D", ftBCD}, "+.5", "0.5"},
      {"leading zeros", {"D", ftCurrency}, "007.10", "7.10"},
      {"not a number", {"D", ftBCD}, "12abc", "\"12abc\""},
      {"boolean true", {"B", ftBoolean}, "True", "true"},
      {"boolean no", {"B", ftBoolean}, "no", "false"},
      {"boolean NULL", {"B", ftBoolean}, "", "null"},
      {"boolean other text", {"B", ftBoolean}, "maybe", "\"maybe\""},
      {"date", {"When", ftDateTime}, "2019-07-18 10:20:30", "\"2019-07-18T10:20:30.000Z\""},
      {"date with fraction", {"When", ftDateTime}, "2019-07-18 10:20:30.5", "\"2019-07-18T10:20:30.500Z\""},
      {"NULL date", {"When", ftDateTime}, "", "null"},
      // Local time at an offset keeps its offset: "Z" would be another instant.
      {"date with offset", {"When", ftString}, "2019-07-18 10:20:30.1234567 +02:00", "\"2019-07-18T10:20:30.123+02:00\""},
      {"date with short offset", {"When", ftString}, "2019-07-18 10:20:30.5 -05:00", "\"2019-07-18T10:20:30.500-05:00\""},
      {"date with offset, no fraction", {"When", ftString}, "2019-07-18 10:20:30 +05:30", "\"2019-07-18T10:20:30.000+05:30\""},
      {"date in another layout", {"When", ftString}, "2019-07-18", "\"2019-07-18T00:00:00.000Z\""},
      {"no date at all", {"When", ftString}, "soon", "\"soon\""},
      {"impossible date", {"When", ftString}, "2019-02-30 10:00:00", "\"2019-02-30 10:00:00\""},
      {"number that looks like a date", {"When", ftLargeint}, "20190718", "20190718"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The MongoDB layout puts each record on a single line, so one file holds exactly one object.
    const std::string text = ReadFileBytes(Export(dir, "MongoDB Export Format", {c.col}, {{c.value}}, "UTF-8", "", &dest));
    EXPECT_EQ(text, "{\"" + c.col.Name + "\":" + c.written + "}\r\n") << c.label;
  }
}

TEST(JsonWriter, NumbersAlwaysUseAPoint) {
  std::string out;
  // The third argument is the decimal separator of the source text: with ',' the text "3,25"
  // becomes "3.25". With '.' it is rejected and nothing is appended.
  EXPECT_TRUE(AppendJsonNumber(out, "3,25", ','));
  EXPECT_EQ(out, "3.25");
  out.clear();
  EXPECT_FALSE(AppendJsonNumber(out, "3,25", '.'));
  EXPECT_EQ(out, "");
  // Empty text, a lone sign or point, a dangling exponent, hex, two points, NaN and Infinity are
  // all rejected, and out stays empty.
  for (const char* bad : {"", "-", ".", "1e", "0x10", "1.2.3", "NaN", "Infinity"}) {
    EXPECT_FALSE(AppendJsonNumber(out, bad, '.')) << bad;
    EXPECT_EQ(out, "") << bad;
  }
}

TEST(JsonWriter, SampleMarksFollowTheSourceColumns) {
  // Output columns Born, ID come from source columns 2 and 0; the sample is
  // in source order. Judged by output position the marks would swap.
  TTableStruct source;
  source.Table = "People";
  TStringList names;
  names.Add("Born");
  names.Add("ID");
  // Output column 0 (Born) reads source column 2 and output column 1 (ID) reads source column 0.
  source.SetColumnNames(names, {2, 0});
  TTableStruct dest;
  TJsonWriter w;
  w.SetJsonFormat("MongoDB Export Format");
  w.SetDestTableStruct(&dest);
  w.InitBySourceTableStruct(source);  // no field types: the marks decide
  // Source column 0 holds whole numbers and column 2 holds timestamps, so Born gets a date format
  // and ID becomes numeric.
  w.ReadSourceSample({{"7", "Ann", "1990-05-01 00:00:00"}, {"8", "Bob", "1985-12-31 00:00:00"}});
  EXPECT_EQ(dest.DateFormats.Count(), 1);
  EXPECT_NE(dest.DateFormats.Values("Born"), "");
  EXPECT_EQ(dest.NumericColumns.IndexOf("ID"), 0);
  TempDir dir;
  w.SetFileName(dir.File("p.json"));
  w.SetEncoding("UTF-8");
  w.BeforeWork();
  w.StartRecord();
  // The values are set at output positions, and they come out as an ISO date and a bare number.
  w.SetValue(0, "1990-05-01 00:00:00");
  w.SetValue(1, "7");
  w.Write();
  w.AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("p.json")), "{\"Born\":\"1990-05-01T00:00:00.000Z\",\"ID\":7}\r\n");
}

TEST(JsonWriter, EveryLayoutAndEncodingParsesWithTheValuesIntact) {
  if (!HavePythonModules("json")) GTEST_SKIP() << "python3 is not installed";
  // A key containing a quote, a newline and a control character, to test escaping of column names.
  const std::string quoteName = "say \"hi\"\n\x01";
  const std::vector<TCol> cols = {{"ID", ftInteger}, {"Text", ftWideString}, {quoteName, ftString},
                                  {"Flag", ftBoolean}, {"Json", ftWideMemo}};
  // A lone UTF-16 surrogate written in UTF-8 form; the parser must read it back unchanged.
  const std::string lone = "lone \xED\xA0\x80 surrogate";
  const TValueRows rows = {
      {"1", AllControls(), "a\\b", "True", "{\"k\": [1, \"\xE2\x82\xAC\"]}"},
      {"", kWorldText, "", "", "[]"},
      {"-3", lone, "\"", "False", "{broken"},
      {"4", "bad \xFF byte", "</script>", "x", ""},
  };
  // What the parser must read back for each row, column by column.
  const std::vector<std::vector<std::pair<std::string, std::string>>> want = {
      {{"n", "1"}, {"s", AllControls()}, {"s", "a\\b"}, {"b", "true"}, {"j", "{\"k\":[1,\"\xE2\x82\xAC\"]}"}},
      {{"z", ""}, {"s", kWorldText}, {"s", ""}, {"z", ""}, {"j", "[]"}},
      {{"n", "-3"}, {"s", lone}, {"s", "\""}, {"b", "false"}, {"s", "{broken"}},
      {{"n", "4"}, {"s", "bad \xEF\xBF\xBD byte"}, {"s", "</script>"}, {"s", "x"}, {"s", ""}},
  };
  struct Layout {
    const char* format;
    const char* oracle;
  } layouts[] = {{"Array With Name", "json-named"},
                 {"Array Without Name", "json-array"},
                 {"One By One", "json-onebyone"},
                 {"MongoDB Export Format", "json-lines"}};
  TempDir dir;
  // An array name with a quote, a tab and a control character, to test escaping of the name key.
  const std::string arrayName = "Orders \"2024\"\t\x02";
  for (const Layout& l : layouts) {
    for (const char* encoding : kEncodings) {
      SCOPED_TRACE(std::string(l.format) + " / " + encoding);
      const std::string file = Export(dir, l.format, cols, rows, encoding, arrayName, nullptr,
                                      std::string(l.oracle) + std::to_string(std::string(encoding).size()) + ".json");
      std::vector<TOracleValue> expected;
      // Only the named layout reports the array name as an entry of its own before the records.
      if (std::string(l.oracle) == "json-named") expected.push_back({-1, arrayName, "array", ""});
      for (size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        expected.push_back({row, "", "record", ""});
        for (size_t c = 0; c < cols.size(); ++c) expected.push_back({row, cols[c].Name, want[r][c].first, want[r][c].second});
      }
      EXPECT_EQ(ReadWithOracle(l.oracle, file, PythonCodec(encoding)), expected);
    }
  }
}

TEST(JsonWriter, OptionsKeysAndEquality) {
  TempDir dir;
  TJsonExportOptions a;
  EXPECT_EQ(a.JsonFormat, "Array With Name");
  a.JsonFormat = "One By One";
  a.ArrayName = "Orders";
  a.SaveToFile(dir.File("s.uld"), "Unload");
  // The keys are saved in this order, each ending in CR LF, under the given section.
  EXPECT_NE(ReadFileBytes(dir.File("s.uld")).find("JsonFormat=One By One\r\nArrayName=Orders\r\n"), std::string::npos);
  TJsonExportOptions b;
  b.LoadFromFile(dir.File("s.uld"), "Unload");
  EXPECT_EQ(b.ArrayName, "Orders");
  b.SetTableName("Other");
  // Equals ignores the array name and the table name but compares the layout.
  EXPECT_TRUE(a.Equals(b));  // the array name does not count
  b.JsonFormat = "Array With Name";
  EXPECT_FALSE(a.Equals(b));
  TJsonExportOptions fresh;
  // Loading a missing file leaves the defaults as they are.
  fresh.LoadFromFile(dir.File("missing.uld"), "Unload");
  EXPECT_EQ(fresh.JsonFormat, "Array With Name");
  EXPECT_EQ(fresh.GetDefaultExt(), "json");
  EXPECT_EQ(fresh.CheckChoices(), "");
  fresh.JsonFormat = "";
  // An empty layout fails the check with this message.
  EXPECT_EQ(fresh.CheckChoices(), "Choice JSON Format");
}

// A many-into-one set: every item's records go into the one array, the
// later item with more columns than the first included.
TEST(JsonWriter, SetItemsShareOneArray) {
  TempDir dir;
  TJsonWriter w;
  w.SetJsonFormat("Array Without Name");
  // RunTwoSetItems runs two items into one writer, the second with an extra Note column. The
  // result is a single array, with the later record carrying both fields.
  RunTwoSetItems(w, dir.File("set.json"));
  EXPECT_EQ(ReadFileBytes(dir.File("set.json")),
            "[\r\n\t{\r\n\t\t\"ID\":1\r\n\t},\r\n\t{\r\n\t\t\"ID\":2,\r\n\t\t\"Note\":\"n\"\r\n\t}\r\n]");
}

}  // namespace
}  // namespace rowspill
