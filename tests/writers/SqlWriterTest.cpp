// SQL script writer: statements byte for byte for every target type, the
// rendering rules of values, placeholder names, and the refusals. Scripts
// of the targets that cannot run here (Oracle, DB2, Access, DBF) are
// compared with golden files written by hand from the statement rules.
#include "writers/formats/sql/SqlWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/Log.h"
#include "base/Errors.h"
#include "model/TableStruct.h"
#include "support/TempDir.h"
#include "writers/formats/sql/SqlExportChoices.h"
#include "writers/formats/sql/SqlExportOptions.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;

using Rows = std::vector<std::vector<std::string>>;

// One destination column for ExportScript: its name, the field type the source reports, and an
// optional date format and null-if text. An empty DateFormat or NullIf is not passed to the
// writer.
struct TColumnDef {
  std::string Name;
  TFieldType Type;
  std::string DateFormat = {};
  std::string NullIf = {};
};

// Everything one export needs. The defaults give a SQL Server insert into [dbo].[Orders], and each
// test overrides only what it checks.
struct TExport {
  std::string DBType = "SQL Server";
  std::string Schema = "dbo";
  std::string Table = "Orders";
  std::string Mode = "Insert";
  std::string Key;
  std::vector<TColumnDef> Columns;
  Rows Sample;  // rows given to ReadSourceSample (none: formats as set)
};

// Runs the writer the way a file destination drives it and returns the
// script's bytes. Errors of the writer propagate.
std::string ExportScript(const TExport& e, const Rows& rows, const std::string& file) {
  // Options are filled before CreateWriter, and the destination structure gets its column names,
  // date formats and null-if texts before ConfigWriter runs.
  TSqlExportOptions options;
  options.SetDestDBType(e.DBType);
  options.DestSchema = e.Schema;
  options.DestTable = e.Table;
  options.DestMode = e.Mode;
  options.DestUpdateKey = e.Key;
  options.FileName = file;
  options.CreateWriter();
  auto* writer = dynamic_cast<TSqlWriter*>(options.Writer());
  writer->SetFileName(file);
  writer->SetEncoding("UTF-8");
  TTableStruct& dest = options.DestTableStruct();
  TStringList names;
  for (const auto& c : e.Columns) {
    names.Add(c.Name);
    if (!c.DateFormat.empty()) dest.DateFormats.SetValue(c.Name, c.DateFormat);
    if (!c.NullIf.empty()) dest.NullIfs.SetValue(c.Name, c.NullIf);
  }
  dest.SetColumnNames(names);
  options.ConfigWriter();

  // The source structure carries the field types; the destination structure gets only names and
  // formats.
  TTableStruct source;
  source.Table = "Orders";
  source.SetColumnNames(names);
  for (const auto& c : e.Columns) source.FieldTypes.Set(c.Name, c.Type);
  writer->InitBySourceTableStruct(source);
  writer->ReadSourceSample(e.Sample);
  // BeforeWork runs after the sample has been read. Each row then goes through StartRecord,
  // SetValue by column position, and Write.
  writer->BeforeWork();
  for (const auto& row : rows) {
    writer->StartRecord();
    for (size_t i = 0; i < row.size(); ++i) writer->SetValue(static_cast<int>(i), row[i]);
    writer->Write();
  }
  writer->AfterWork();
  // Read after AfterWork, so the bytes compared are the whole script.
  return ReadFileBytes(file);
}

// An integer ID that serves as the update key, and a text Name.
const std::vector<TColumnDef> kIdName = {{"ID", ftInteger}, {"Name", ftWideString}};

// Mode and key match without regard to case, as the lower-case "upsert" and "id" case shows.
// Update leaves the key out of the set list, Upsert sets it too, and Replace deletes before
// inserting. The quote in O'Brien is doubled in every mode.
TEST(SqlWriter, StatementsOfEachModeByteExact) {
  TempDir dir;
  struct TCase {
    const char* mode;
    const char* key;
    const char* script;
  } cases[] = {
      {"Insert", "", "insert into [dbo].[Orders] ([ID],[Name]) \r\n  values (1,'O''Brien') ;\r\n"},
      {"Update", "ID", "update [dbo].[Orders] set [Name]='O''Brien'\r\nwhere [ID]=1 ;\r\n"},
      {"Replace", "",
       "delete from [dbo].[Orders];\r\ninsert into [dbo].[Orders] ([ID],[Name]) \r\n  values (1,'O''Brien') ;\r\n"},
      // An empty mode in a session file means Replace.
      {"", "", "delete from [dbo].[Orders];\r\ninsert into [dbo].[Orders] ([ID],[Name]) \r\n  values (1,'O''Brien') ;\r\n"},
      {"upsert", "id",
       "if not exists (select 1 from [dbo].[Orders] where [ID]=1)\r\n\tinsert into [dbo].[Orders] ([ID],[Name]) "
       "values (1,'O''Brien')\r\nelse\r\n\tupdate [dbo].[Orders] set [ID]=1,[Name]='O''Brien' where [ID]=1;\r\n"},
  };
  for (const auto& c : cases) {
    TExport e;
    e.Mode = c.mode;
    e.Key = c.key;
    e.Columns = kIdName;
    // Each mode writes its own file, m<mode>.sql; the empty mode gives m.sql.
    EXPECT_EQ(ExportScript(e, {{"1", "O'Brien"}}, dir.File(std::string("m") + c.mode + ".sql")), c.script) << c.mode;
  }
}

// One value rendered into an insert of a single column, for a table of
// dialects and values.
struct TValueCase {
  const char* dbType;
  TColumnDef column;
  const char* value;
  const char* literal;  // what stands in the values list
};

// MySQL escapes quotes and backslashes with a backslash, while PostgreSQL keeps a backslash as is.
// An empty text stays '' but the text NULL gives null, and CR LF turns into two spaces. The
// null-if text matches without regard to case. Integer text loses thousands separators, and N/A or
// an empty value gives null. Trailing fraction zeros are dropped, the date 1900-01-01 becomes
// null, and date text is quoted by the dialect's rule inside the conversion call.
const TValueCase kValues[] = {
    {"SQL Server", {"Name", ftWideString}, "O'Brien", "'O''Brien'"},
    {"MySQL", {"Name", ftWideString}, "O'Brien\\x", "'O\\'Brien\\\\x'"},
    {"PostgreSQL", {"Name", ftWideString}, "back\\slash", "'back\\slash'"},
    {"SQL Server", {"Name", ftWideString}, "", "''"},
    {"SQL Server", {"Name", ftWideString}, "NULL", "null"},
    {"SQL Server", {"Name", ftWideString}, "line\r\nbreak", "'line  break'"},
    {"SQL Server", {"Name", ftWideString}, "a'&b", "'a&b'"},
    // Outside ASCII a SQL Server literal is national, or a non-Unicode
    // collation would store "?".
    {"SQL Server", {"Name", ftWideString}, "Zo\xC3\xAB \xF0\x9F\x98\x80", "N'Zo\xC3\xAB \xF0\x9F\x98\x80'"},
    {"PostgreSQL", {"Name", ftWideString}, "Zo\xC3\xAB", "'Zo\xC3\xAB'"},
    // Text that looks like a placeholder stays text.
    {"SQL Server", {"Name", ftWideString}, ":p_Name_0 :p_ID_0", "':p_Name_0 :p_ID_0'"},
    {"SQL Server", {"Name", ftWideString, "", "n/a"}, "N/A", "null"},
    // NullIf is plain text, not a pattern.
    {"SQL Server", {"Name", ftWideString, "", ".*"}, "anything", "'anything'"},
    {"SQL Server", {"Name", ftWideString, "", ".*"}, ".*", "null"},
    {"SQL Server", {"Qty", ftInteger}, "1,234", "1234"},
    {"SQL Server", {"Qty", ftInteger}, "(5)", "5"},
    {"SQL Server", {"Qty", ftInteger}, "N/A", "null"},
    {"SQL Server", {"Qty", ftInteger}, "", "null"},
    {"SQL Server", {"Qty", ftInteger}, "-42", "-42"},
    {"SQL Server", {"Amount", ftBCD}, "12.50", "12.5"},
    {"SQL Server", {"Amount", ftFloat}, "1E20", "1E20"},
    // More than 15 significant digits keep every digit.
    {"SQL Server", {"Amount", ftBCD}, "-12345678901234567890123456.123456789012",
     "-12345678901234567890123456.123456789012"},
    {"SQL Server", {"Amount", ftLargeint}, "9223372036854775807", "9223372036854775807"},
    {"SQL Server", {"Day", ftDateTime, "yyyy-mm-dd"}, "1900-01-01", "null"},
    {"SQL Server", {"Day", ftDateTime, "yyyy-mm-dd"}, "2024-05-01", "'2024-05-01'"},
    {"PostgreSQL", {"Day", ftDateTime, "YYYY-MM-DD"}, "2024-05-01", "to_timestamp('2024-05-01','YYYY-MM-DD')"},
    // The whole date expression gives way to null.
    {"PostgreSQL", {"Day", ftDateTime, "YYYY-MM-DD"}, "1900-01-01", "null"},
    {"MySQL", {"Day", ftDateTime, "%Y-%m-%d %H:%i:%s"}, "2024-05-01 13:45:00",
     "str_to_date('2024-05-01 13:45:00','%Y-%m-%d %H:%i:%s')"},
    {"Oracle", {"Day", ftDateTime, "YYYY-MM-DD HH24:MI:SS"}, "SYSDATE", "sysdate"},
    // A date text with a quote is escaped after it is rewritten.
    {"SQL Server", {"Day", ftDateTime, "yyyy-mm-dd"}, "20'24", "'20''24'"},
    {"PostgreSQL", {"Day", ftDateTime, "YYYY-MM-DD"}, "'; drop table x; --",
     "to_timestamp('''; drop table x; --','YYYY-MM-DD')"},
    {"MySQL", {"Day", ftDateTime, "%Y-%m-%d"}, "'; drop table x; --", "str_to_date('\\'; drop table x; --','%Y-%m-%d')"},
    {"MySQL", {"Name", ftWideString}, "'; drop table x; --", "'\\'; drop table x; --'"},
};

// Each value is exported alone into table t with no schema. Only the text between "values (" and
// the closing ") ;" is compared.
TEST(SqlWriter, ValueLiteralsByDialect) {
  TempDir dir;
  int n = 0;
  for (const auto& c : kValues) {
    TExport e;
    e.DBType = c.dbType;
    e.Schema = "";
    e.Table = "t";
    e.Columns = {c.column};
    // Files are numbered v0.sql, v1.sql and so on, so no case reads an earlier script.
    const std::string script = ExportScript(e, {{c.value}}, dir.File("v" + std::to_string(n++) + ".sql"));
    const size_t open = script.find("values (");
    ASSERT_NE(open, std::string::npos) << script;
    // rfind is used so that a ")" inside the literal, as in to_timestamp(...), does not end it
    // early.
    const size_t close = script.rfind(") ;\r\n");
    // open + 8 skips the eight characters of "values (".
    EXPECT_EQ(script.substr(open + 8, close - open - 8), c.literal) << c.dbType << " " << c.value;
  }
}

// The writer takes a short way for plain decimals; it must give the same
// literal as the number parser's general form for every shape of number.
TEST(SqlWriter, PlainDecimalsGiveTheNumberParsersLiteral) {
  TempDir dir;
  // The fixed shapes cover signs, leading and trailing zeros, a bare point on either side, and the
  // edge between 15 and 16 significant digits.
  std::vector<std::string> values = {"0", "-0", "-0.00", "007", "100", "-12.3400", "0.00001", "0.000001", "0.1",
                                     "999999999999999", "9999999999999999", "123456789012345.5", "12345678901234.5",
                                     "0.000012345678901234", "1.000000000000001", "5.", ".5"};
  uint32_t seed = 12345;
  // A linear congruential generator on uint32_t. The state wraps modulo 2^32, so the same 3000
  // values come out on every run.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 3000; ++i) {
    // About a third of the values are negative; the integer part has 0 to 17 digits.
    std::string v = next() % 3 == 0 ? "-" : "";
    const int intDigits = static_cast<int>(next() % 18);
    // The first digit is 1 to 9 when next() % 4 is non-zero and 0 to 9 otherwise, so some values
    // keep leading zeros.
    for (int d = 0; d < intDigits; ++d) v += static_cast<char>('0' + (d == 0 && next() % 4 ? 1 + next() % 9 : next() % 10));
    // With no integer digits a single 0 is written, giving values such as 0.5.
    if (intDigits == 0) v += '0';
    if (next() % 2) {
      v += '.';
      const int fracDigits = 1 + static_cast<int>(next() % 12);
      // A zero comes up a third of the time plus its share of the rest, so zeros often form runs.
      for (int d = 0; d < fracDigits; ++d) v += static_cast<char>('0' + (next() % 3 == 0 ? 0 : next() % 10));
    }
    values.push_back(v);
  }
  // Only what the parser accepts; the rest is a set-value error either way.
  TNumberFormatParser parser;
  std::vector<std::pair<std::string, std::string>> cases;
  for (const auto& v : values) {
    try {
      // The parser's nfNormal form is the expected literal; a value the parser rejects is dropped
      // from the cases.
      cases.emplace_back(v, parser.NormalizeNumberLiteral(v, nfNormal));
    } catch (const EConvertError&) {
    }
  }
  TExport e;
  e.Schema = "";
  e.Table = "t";
  e.Columns = {{"Amount", ftBCD}};
  Rows rows;
  // All cases go into one script as single-column rows, in case order.
  for (const auto& c : cases) rows.push_back({c.first});
  const std::string script = ExportScript(e, rows, dir.File("numbers.sql"));
  size_t at = 0;
  for (const auto& [v, want] : cases) {
    // Each search starts past the previous match, so the n-th "values (" belongs to the n-th case.
    // A number holds no ")", so find(')') ends the literal.
    at = script.find("values (", at);
    ASSERT_NE(at, std::string::npos) << v;
    at += 8;
    EXPECT_EQ(script.substr(at, script.find(')', at) - at), want) << v;
  }
}

TEST(SqlWriter, NumberFormatOfAColumnIsLoggedOnce) {
  TempDir dir;
  // The memory appender is attached only around the export and removed before its lines are
  // inspected.
  TMemoryLogAppender memory;
  GlobalLog().AddAppender(&memory);
  TExport e;
  e.Columns = {{"Qty", ftInteger}};
  // Three rows, one of them empty, for one numeric column. The decision line must appear once for
  // the column, not once per row.
  ExportScript(e, {{"1"}, {"2"}, {""}}, dir.File("log.sql"));
  GlobalLog().RemoveAppender(&memory);
  int lines = 0;
  for (const std::string& l : memory.Lines) lines += l.find("In TSqlCreator.ParseNumber, Qty => nfNormal") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(SqlWriter, BadNumberIsASetValueErrorAndNeverReachesTheScript) {
  TempDir dir;
  TExport e;
  e.Columns = {{"Qty", ftInteger}};
  // Text that would end the literal, trailing letters and a second decimal point each make the
  // export throw EConvertTextError.
  for (const char* bad : {"1; drop table x; --", "'; drop table x; --", "12abc", "1.2.3"}) {
    EXPECT_THROW(ExportScript(e, {{bad}}, dir.File("bad.sql")), EConvertTextError) << bad;
  }
  // The record that failed is not written; the others are.
  TSqlExportOptions options;
  options.SetDestDBType("SQL Server");
  options.DestTable = "t";
  options.DestMode = "Insert";
  options.CreateWriter();
  auto* w = dynamic_cast<TSqlWriter*>(options.Writer());
  w->SetFileName(dir.File("partial.sql"));
  w->SetEncoding("UTF-8");
  options.DestTableStruct().SetColumnNames(TStringList{"Qty"});
  options.ConfigWriter();
  TTableStruct source;
  source.SetColumnNames(TStringList{"Qty"});
  source.FieldTypes.Set("Qty", ftInteger);
  w->InitBySourceTableStruct(source);
  w->BeforeWork();
  for (const char* v : {"1", "x; delete from t", "3"}) {
    w->StartRecord();
    try {
      w->SetValue(0, v);
      w->Write();
    } catch (const EConvertError&) {
    }
  }
  w->AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("partial.sql")),
            "insert into [t] ([Qty]) \r\n  values (1) ;\r\ninsert into [t] ([Qty]) \r\n  values (3) ;\r\n");
}

// MakeParamName puts p_ in front, turns blanks and punctuation into _, drops CR and LF, keeps
// non-ASCII bytes, stops at a slash, and caps the body at 26 characters before the _0 counter.
TEST(SqlWriter, PlaceholderNames) {
  struct TCase {
    const char* column;
    const char* param;
  } cases[] = {
      {"Order Date", "p_Order_Date_0"},
      {"a.b-c:d\"e\\f?g|h`i~j!k@l#m$n%o^p&q*r(s)t[u]v<w>x'y", "p_a_b_c_d_e_f_g_h_i_j_k_l_m__0"},
      {"line\r\nbreak", "p_linebreak_0"},
      {"per/unit", "p_per_0"},
      {"Zo\xC3\xAB", "p_Zo\xC3\xAB_0"},
  };
  for (const auto& c : cases) EXPECT_EQ(TSqlCreator::MakeParamName(c.column), c.param) << c.column;
  // A name with room gets _1 appended. Longer names are cut to a 24-character body, and the new
  // counter takes the place of the old suffix.
  EXPECT_EQ(TSqlCreator::NextParamName("p_Order_Date_0"), "p_Order_Date_0_1");
  EXPECT_EQ(TSqlCreator::NextParamName("p_abcdefghijklmnopqrstuvwxy_0"), "p_abcdefghijklmnopqrstuvwx_1");
  EXPECT_EQ(TSqlCreator::NextParamName("p_abcdefghijklmnopqrstuvwx_7"), "p_abcdefghijklmnopqrstuvwx_8");
}

// Order Date and Order-Date both map to p_Order_Date_0, so the second gets p_Order_Date_0_1, whose
// name begins with the first. Substituting either must not spoil the other, nor change a value
// that contains placeholder text.
TEST(SqlWriter, PlaceholdersThatPrefixOneAnotherKeepTheirValues) {
  TempDir dir;
  TExport e;
  e.Schema = "";
  e.Columns = {{"Order Date", ftString}, {"Order-Date", ftString}, {"Order Date 1", ftString}};
  const std::string script = ExportScript(e, {{"A", "B :p_Order_Date_0", "C"}}, dir.File("p.sql"));
  EXPECT_EQ(script,
            "insert into [Orders] ([Order Date],[Order-Date],[Order Date 1]) \r\n"
            "  values ('A','B :p_Order_Date_0','C') ;\r\n");
  // A second writer, with no source structure or rows, shows both placeholder names in its
  // template after BeforeWork.
  TSqlExportOptions options;
  options.SetDestDBType("SQL Server");
  options.DestTable = "t";
  options.CreateWriter();
  auto* w = dynamic_cast<TSqlWriter*>(options.Writer());
  w->SetFileName(dir.File("t.sql"));
  options.DestTableStruct().SetColumnNames(TStringList{"Order Date", "Order-Date"});
  options.ConfigWriter();
  w->BeforeWork();
  EXPECT_EQ(w->Template(),
            "insert into [t] ([Order Date],[Order-Date]) \r\n  values (:p_Order_Date_0,:p_Order_Date_0_1) ;\r\n");
  w->AfterWork();
}

// PostgreSQL doubles a double quote inside a quoted name. SQL Server doubles a closing bracket and
// leaves a double quote alone.
TEST(SqlWriter, NamesWithQuotesBracketsAndBlanksAreQuoted) {
  TempDir dir;
  TExport e;
  e.DBType = "PostgreSQL";
  e.Schema = "my schema";
  e.Table = "t\"; drop table x; --";
  e.Columns = {{"a]b", ftString}, {"c\"d", ftString}};
  EXPECT_EQ(ExportScript(e, {{"1", "2"}}, dir.File("n.sql")),
            "insert into \"my schema\".\"t\"\"; drop table x; --\" (\"a]b\",\"c\"\"d\") \r\n  values ('1','2') ;\r\n");
  e.DBType = "SQL Server";
  e.Table = "t]; drop table x; --";
  EXPECT_EQ(ExportScript(e, {{"1", "2"}}, dir.File("n2.sql")),
            "insert into [my schema].[t]]; drop table x; --] ([a]]b],[c\"d]) \r\n  values ('1','2') ;\r\n");
}

TEST(SqlWriter, UpdateKeyOutsideTheColumnsFailsBeforeTheFileIsMade) {
  TempDir dir;
  // An empty key and a key outside the columns are both refused with the same message, in both
  // modes that need a key.
  for (const char* mode : {"Update", "Upsert"}) {
    for (const char* key : {"", "Missing"}) {
      TExport e;
      e.Mode = mode;
      e.Key = key;
      e.Columns = kIdName;
      const std::string file = dir.File("k.sql");
      try {
        ExportScript(e, {{"1", "a"}}, file);
        ADD_FAILURE() << mode << " with key '" << key << "' was accepted";
      } catch (const EConvertError& err) {
        EXPECT_STREQ(err.what(), "The update key Must in selected Destination Columns");
      }
      // The refusal comes before the file is created, so k.sql never exists in any round.
      EXPECT_FALSE(std::filesystem::exists(file));
    }
  }
}

// No column has a type, so the sample decides. The timestamps make When a date with the YYYY-MM-DD
// HH24:MI:SS format, Qty stays numeric although one sample value is N/A, and Code is text.
TEST(SqlWriter, SampleDecidesDateAndNumericColumnsWithoutTypedSources) {
  TempDir dir;
  TExport e;
  e.DBType = "PostgreSQL";
  e.Schema = "";
  e.Columns = {{"When", ftUnknown}, {"Qty", ftUnknown}, {"Code", ftUnknown}};
  e.Sample = {{"2024-05-01 13:45:00", "12", "A1"}, {"2024-05-02 08:00:00", "N/A", "B2"}};
  EXPECT_EQ(ExportScript(e, {{"2024-05-03 09:10:11", "7", "C3"}}, dir.File("s.sql")),
            "insert into \"Orders\" (\"When\",\"Qty\",\"Code\") \r\n"
            "  values (to_timestamp('2024-05-03 09:10:11','YYYY-MM-DD HH24:MI:SS'),7,'C3') ;\r\n");
}

// A declared numeric type wins over a date-looking sample. The text column with the same digits is
// written as a YYYYMMDD date.
TEST(SqlWriter, NumbersOfANumericTypeStayNumbersWhenTheSampleLooksLikeDates) {
  TempDir dir;
  TExport e;
  e.DBType = "PostgreSQL";
  e.Schema = "";
  e.Columns = {{"Big", ftLargeint}, {"Day", ftString}};
  e.Sample = {{"20240131", "20240131"}};
  EXPECT_EQ(ExportScript(e, {{"20240229", "20240229"}}, dir.File("d.sql")),
            "insert into \"Orders\" (\"Big\",\"Day\") \r\n"
            "  values (20240229,to_timestamp('20240229','YYYYMMDD')) ;\r\n");
}

// Golden scripts of the targets that cannot run here: every mode for a
// table of an integer key, a text and a date column.
TEST(SqlWriter, GoldenScriptsOfTargetsWithoutAServer) {
  // Every mode each target offers is exported and joined under a "-- <mode>" line, then compared
  // with that target's golden file. The second row has an empty text and an empty date.
  TempDir dir;
  const Rows sample = {{"1", "O'Brien", "2024-05-01 13:45:00"}};
  const Rows rows = {{"1", "O'Brien", "2024-05-01 13:45:00"}, {"2", "", ""}};
  for (const char* type : {"Oracle", "DB2", "Access", "DBF"}) {
    std::string all;
    for (const char* mode : {"Insert", "Update", "Upsert", "Replace"}) {
      // Access and DBF have no Upsert, matching SqlModesFor below.
      if ((std::string(type) == "Access" || std::string(type) == "DBF") && std::string(mode) == "Upsert") continue;
      TExport e;
      e.DBType = type;
      e.Schema = "app";
      e.Mode = mode;
      e.Key = "ID";
      e.Columns = {{"ID", ftInteger}, {"Name", ftWideString}, {"Placed At", ftDateTime}};
      e.Sample = sample;
      // g.sql is rewritten by every export; its bytes are collected right after each one.
      all += "-- " + std::string(mode) + "\r\n" + ExportScript(e, rows, dir.File("g.sql"));
    }
    const std::string golden = std::string(ROWSPILL_SOURCE_DIR) + "/tests/writers/sql-golden/" + type + ".sql";
    EXPECT_EQ(all, ReadFileBytes(golden)) << type << "\n" << all;
  }
}

// CheckSqlExportChoices returns the message of the first failing check, or an empty string once
// all pass. A false second argument skips the table-name check.
TEST(SqlExportChoices, ChecksInOrder) {
  TSqlExportChoices c;
  EXPECT_EQ(CheckSqlExportChoices(c), "Choice DB Type");
  c.DBType = "MySQL";
  EXPECT_EQ(CheckSqlExportChoices(c), "Input Table Name");
  EXPECT_EQ(CheckSqlExportChoices(c, false), "");
  c.Table = "t";
  c.Mode = "Update";
  EXPECT_EQ(CheckSqlExportChoices(c), "Choice Update Key");
  // With KeyIsTextField set, a missing key asks for input instead of a choice.
  c.KeyIsTextField = true;
  EXPECT_EQ(CheckSqlExportChoices(c), "Input Update Key");
  c.UpdateKey = "Other";
  c.DestColumns = TStringList{"ID", "Name"};
  EXPECT_EQ(CheckSqlExportChoices(c), "The update key Must in selected Destination Columns");
  c.UpdateKey = "ID";
  EXPECT_EQ(CheckSqlExportChoices(c), "");
  c.Mode = "Insert";
  c.UpdateKey = "";
  EXPECT_EQ(CheckSqlExportChoices(c), "");

  EXPECT_EQ(SqlModesFor("DBF"), (std::vector<std::string>{"Insert", "Update"}));
  EXPECT_EQ(SqlModesFor("Access"), (std::vector<std::string>{"Insert", "Update"}));
  EXPECT_EQ(SqlModesFor("SQLite"), (std::vector<std::string>{"Insert", "Update", "Upsert"}));
  // A saved mode the target does not offer falls back to Insert; a mode it offers is kept.
  EXPECT_EQ(SqlModeOnLoad("t", "Upsert", SqlModesFor("Access"), ""), "Insert");
  EXPECT_EQ(SqlModeOnLoad("t", "Upsert", SqlModesFor("MySQL"), ""), "Upsert");
}

TEST(SqlExportOptions, KeysRoundTripAndModeWords) {
  TSqlExportOptions a;
  a.SetDestDBType("PostgreSQL");
  a.DestSchema = "s";
  a.DestTable = "t";
  a.DestMode = "Upsert";
  a.DestUpdateKey = "ID";
  TSqlExportOptions b;
  b.AssignFrom(a);
  // AssignFrom copies every value that Equals compares, so changing only the update key makes the
  // two differ.
  EXPECT_TRUE(a.Equals(b));
  // The structure's DBType uses the short name Postgres for PostgreSQL.
  EXPECT_EQ(b.DestTableStruct().DBType(), "Postgres");
  b.DestUpdateKey = "Other";
  EXPECT_FALSE(a.Equals(b));
  EXPECT_EQ(a.GetDefaultExt(), "sql");
  // ModeWord ignores case, and an empty or unknown mode becomes Replace.
  for (auto [mode, word] : std::vector<std::pair<std::string, std::string>>{
           {"update", "Update"}, {"INSERT", "Insert"}, {"Upsert", "Upsert"}, {"", "Replace"}, {"other", "Replace"}})
    EXPECT_EQ(TSqlExportOptions::ModeWord(mode), word) << mode;
}

}  // namespace
}  // namespace rowspill
