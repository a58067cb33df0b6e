/*
 * These tests check the text-format options and the file and folder destination options. They
 * cover how the options save to and read from INI sections, including older key names and
 * defaults, and how copying and equality treat each field. They also cover the Fields string that
 * encodes columns, how a folder destination derives one file per item, how format classes are
 * found by type name, and how date formats are proposed from sample rows. Most tests build
 * options, round-trip them through TIniFile or drive the configured writer, and compare the
 * results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "model/ClassRegistry.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "writers/FileDestOptions.h"
#include "writers/FolderContainOptions.h"
#include "writers/WriterRegistration.h"
#include "writers/formats/txt/TxtExportOptions.h"
#include "writers/formats/txt/TxtWriter.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Prepends the [Unload] section header with CRLF line ends. Some cases load "unload" in lower case
// and still get their values, so the section lookup ignores case.
TIniFile Ini(const std::string& body) {
  TIniFile ini;
  ini.SetText("[Unload]\r\n" + body);
  return ini;
}

// Keys are written with a Dest prefix and booleans as -1 or 0. FileType is set to tsv yet no key
// for it appears, so it is not saved.
TEST(TxtExportOptions, SavesDestKeysWithMinusOneBooleans) {
  TTxtExportOptions o;
  o.Delimiter = "TAB";
  o.QuotedBy = "None";
  o.Header = true;
  o.FileType = "tsv";
  TIniFile ini;
  o.SaveToIni(ini, "Unload");
  EXPECT_EQ(ini.GetText(),
            "[Unload]\r\nDestDelimiter=TAB\r\nDestQuotedBy=None\r\nDestQuotedNumber=-1\r\n"
            "DestHeader=-1\r\nDestTrailing=0\r\nDestReplaceCRLF=-1\r\n");
}

TEST(TxtExportOptions, ReadsFallbackKeysAndDefaults) {
  struct Case {
    const char* Body;
    std::string Delimiter, QuotedBy;
    bool QuotedNumber, Header, Trailing, ReplaceCRLF;
    std::string FileType;
  };
  // The table expects a Dest key to beat the plain key for Delimiter. QuotedNumber comes out false
  // when either key is 0, while Header is true when either key is nonzero. FileType beats
  // DestType, DestType TsvSet gives tsv, and DestType Csv leaves FileType empty.
  const Case cases[] = {
      {"", "", "", true, false, false, true, "txt"},
      {"Delimiter=|\r\nQuotedBy='\r\nHeader=1\r\n", "|", "'", true, true, false, true, "txt"},
      {"DestDelimiter=,\r\nDelimiter=|\r\n", ",", "", true, false, false, true, "txt"},
      {"DestQuotedNumber=0\r\nQuotedNumber=-1\r\n", "", "", false, false, false, true, "txt"},
      {"DestQuotedNumber=-1\r\nQuotedNumber=0\r\n", "", "", false, false, false, true, "txt"},
      {"DestHeader=0\r\nHeader=-1\r\nTrailing=1\r\nReplaceCRLF=0\r\n", "", "", true, true, true, false, "txt"},
      {"DestReplaceCRLF=0\r\nReplaceCRLF=-1\r\n", "", "", true, false, false, false, "txt"},
      {"FileType=CSV\r\nDestType=TsvSet\r\n", "", "", true, false, false, true, "csv"},
      {"DestType=TsvSet\r\n", "", "", true, false, false, true, "tsv"},
      {"DestType=Csv\r\n", "", "", true, false, false, true, ""},
  };
  for (const auto& c : cases) {
    TTxtExportOptions o;
    o.LoadFromIni(Ini(c.Body), "unload");
    EXPECT_EQ(o.Delimiter, c.Delimiter) << c.Body;
    EXPECT_EQ(o.QuotedBy, c.QuotedBy) << c.Body;
    EXPECT_EQ(o.QuotedNumber, c.QuotedNumber) << c.Body;
    EXPECT_EQ(o.Header, c.Header) << c.Body;
    EXPECT_EQ(o.Trailing, c.Trailing) << c.Body;
    EXPECT_EQ(o.ReplaceCRLF, c.ReplaceCRLF) << c.Body;
    EXPECT_EQ(o.FileType, c.FileType) << c.Body;
    // An empty FileType falls back to the txt extension.
    EXPECT_EQ(o.GetDefaultExt(), c.FileType.empty() ? "txt" : c.FileType) << c.Body;
  }
}

// AssignFrom copies QuotedNumber and the other saved flags, but neither it nor Equals touches
// FileType, so b keeps tsv.
TEST(TxtExportOptions, AssignAndEqualityIgnoreFileType) {
  TTxtExportOptions a, b;
  a.Delimiter = ",";
  a.QuotedBy = "\"";
  a.QuotedNumber = false;
  a.Header = true;
  a.Trailing = true;
  a.ReplaceCRLF = false;
  a.FileType = "csv";
  b.FileType = "tsv";
  EXPECT_FALSE(a.Equals(b));
  b.AssignFrom(a);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(b.FileType, "tsv");
  EXPECT_FALSE(b.QuotedNumber);
}

// Delimiter WHITESPACE becomes a single space and QuotedBy None an empty quote. Calling
// ConfigWriter again updates the same writer in place.
TEST(TxtExportOptions, ConfiguresItsWriter) {
  TTxtExportOptions o;
  o.Delimiter = "WHITESPACE";
  o.QuotedBy = "None";
  o.Header = true;
  o.Trailing = true;
  o.QuotedNumber = false;
  o.ReplaceCRLF = false;
  o.CreateWriter();
  o.ConfigWriter();
  auto* w = dynamic_cast<TTxtWriter*>(o.Writer());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Delimiter(), " ");
  EXPECT_EQ(w->Quote(), "");
  EXPECT_TRUE(w->Header());
  EXPECT_TRUE(w->Trailing());
  EXPECT_FALSE(w->QuotedNumber());
  EXPECT_FALSE(w->ReplaceCRLF());
  o.QuotedBy = "'";
  o.ConfigWriter();
  EXPECT_EQ(w->Quote(), "'");
}

// DestFile beats the older DataFile, and Encoding defaults to ANSI. UseUnicode=1 maps to Unicode,
// but an explicit Encoding key wins over UseUnicode.
TEST(DestFileOptions, ReadsOlderKeys) {
  struct Case {
    const char* Body;
    std::string File, Encoding;
  };
  const Case cases[] = {
      {"DestFile=/a.csv\r\nDataFile=/b.csv\r\nEncoding=UTF-8\r\n", "/a.csv", "UTF-8"},
      {"DataFile=/b.csv\r\n", "/b.csv", "ANSI"},
      {"UseUnicode=1\r\n", "", "Unicode"},
      {"UseUnicode=0\r\n", "", "ANSI"},
      {"Encoding=Unicode Big Endian\r\nUseUnicode=0\r\n", "", "Unicode Big Endian"},
  };
  for (const auto& c : cases) {
    TDestFileOptions o;
    o.LoadFromIni(Ini(c.Body), "Unload");
    EXPECT_EQ(o.DestFile, c.File) << c.Body;
    EXPECT_EQ(o.Encoding, c.Encoding) << c.Body;
  }
  TDestFolderOptions f;
  f.LoadFromIni(Ini("DataFolder=/old\r\nUseUnicode=-1\r\n"), "Unload");
  EXPECT_EQ(f.DestFolder, "/old");
  EXPECT_EQ(f.Encoding, "Unicode");
}

TEST(FileDestOptions, FieldsRoundTripAndParse) {
  TFileDestOptions d("Txt");
  d.FileOptions.DestFile = "/out/x.csv";
  d.FileOptions.Encoding = "UTF-8";
  d.AddColumn({"ID", "", "", true});
  d.AddColumn({"Born", "yyyy-mm-dd", "", false});
  d.AddColumn({"Note", "", "N/A", false});
  // Columns are joined by '|', and each column has four '#'-separated parts: name, an empty part,
  // date format, NullIf. "Born##yyyy-mm-dd#" is Born, "", yyyy-mm-dd, "". The numeric flag is not
  // written.
  EXPECT_EQ(d.FieldsText(), "ID###|Born##yyyy-mm-dd#|Note###N/A");
  TIniFile ini;
  d.SaveToIni(ini, "Unload");
  EXPECT_EQ(*ini.Read("Unload", "Fields"), "ID###|Born##yyyy-mm-dd#|Note###N/A");
  EXPECT_EQ(*ini.Read("Unload", "DestFile"), "/out/x.csv");

  TFileDestOptions e("Csv");
  e.LoadFromIni(ini, "Unload");
  EXPECT_EQ(e.DestColumns, (TStringList{"ID", "Born", "Note"}));
  EXPECT_EQ(e.DateFormatOf(1), "yyyy-mm-dd");
  EXPECT_EQ(e.NullIfOf(2), "N/A");
  EXPECT_FALSE(e.IsNumericColumn(0));  // numeric marks are not kept
  // Loading copies DestFile into the export options' FileName.
  EXPECT_EQ(e.ExportOptions().FileName, "/out/x.csv");
  // A "Csv" destination can equal a "Txt" one, since both make TTxtExportOptions; changing
  // Encoding then breaks equality.
  EXPECT_TRUE(d.Equals(e));
  e.FileOptions.Encoding = "ANSI";
  EXPECT_FALSE(d.Equals(e));
}

TEST(FileDestOptions, FieldsWithHashInNameKeepTheName) {
  TFileDestOptions d("Txt");
  // Outer spaces are trimmed, and the last three '#'-separated parts are taken from the right, so
  // the rest stays the name. "Item#No##yyyy#x" gives name Item#No, date yyyy, NullIf x, and
  // "A#B#C###" gives name A#B#C.
  d.SetFieldsText("  Item#No##yyyy#x|A#B#C###  ");
  EXPECT_EQ(d.DestColumns, (TStringList{"Item#No", "A#B#C"}));
  EXPECT_EQ(d.DateFormatOf(0), "yyyy");
  EXPECT_EQ(d.NullIfOf(0), "x");
  EXPECT_EQ(d.FieldsText(), "Item#No##yyyy#x|A#B#C###");
}

// Column names and NullIf texts with "|" (and quotes) come back from the
// session file exactly as they were saved.
TEST(FileDestOptions, FieldsWithPipesAndQuotesSurviveTheSessionFile) {
  struct Column {
    std::string name, nullIf;
  };
  const std::vector<std::vector<Column>> cases = {
      {{"a|b", ""}},
      {{"ID", "x|y"}, {"Note", ""}},
      {{"\"quoted\"", "|"}, {"|lead", "trail|"}, {"plain", "N/A"}},
      {{"\"starts", "ends\""}},
  };
  for (const auto& columns : cases) {
    TFileDestOptions d("Txt");
    for (const auto& c : columns) d.AddColumn({c.name, "", c.nullIf, false});
    TIniFile saved;
    d.SaveToIni(saved, "Unload");
    TIniFile read;
    // Reparsing the saved text, instead of reusing the saved object, makes the check cover the
    // session file's text form.
    read.SetText(saved.GetText());
    TFileDestOptions e("Txt");
    ASSERT_NO_THROW(e.LoadFromIni(read, "Unload")) << saved.GetText();
    ASSERT_EQ(e.DestColumns.Count(), static_cast<int>(columns.size())) << saved.GetText();
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(e.DestColumns[static_cast<int>(i)], columns[i].name) << saved.GetText();
      EXPECT_EQ(e.NullIfOf(static_cast<int>(i)), columns[i].nullIf) << saved.GetText();
    }
  }
}

TEST(FileDestOptions, MalformedFieldsFailAndEmptyKeepsColumns) {
  TFileDestOptions d("Txt");
  d.AddColumn({"Keep", "", "", false});
  try {
    // "A#x" has too few '#' parts, so loading throws EConvertError. A later empty Fields value
    // leaves the existing columns untouched.
    d.LoadFromIni(Ini("Fields=ID###|A#x\r\n"), "Unload");
    FAIL() << "expected the parse error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "TFileDestOptions.LoadFromFile, Parse Fields Error.");
  }
  d.LoadFromIni(Ini("Fields=\r\n"), "Unload");
  EXPECT_EQ(d.DestColumns, (TStringList{"Keep"}));
}

TEST(FileDestOptions, DescriptionsAndUnknownFormat) {
  TFileDestOptions d("Tsv");
  d.FileOptions.DestFile = "/data/out/orders.tsv";
  // The description keeps a trailing space, and the short name is only the file name part of
  // DestFile.
  EXPECT_EQ(d.GetDescription(), "File: /data/out/orders.tsv ");
  EXPECT_EQ(d.GetShortName(), "orders.tsv");
  try {
    // The class name is built from the type as U<Type>ExportOptions.T<Type>ExportOptions; an
    // unregistered name throws EConvertError.
    TFileDestOptions x("Parquet");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UParquetExportOptions.TParquetExportOptions");
  }
}

TEST(FileDestOptions, PrepareWriterConfiguresAWorkingWriter) {
  TempDir dir;
  TFileDestOptions d("Csv");
  d.FileOptions.DestFile = dir.File("sub/orders.csv");
  d.FileOptions.Encoding = "UTF-8 + BOM";
  auto& ex = dynamic_cast<TTxtExportOptions&>(d.ExportOptions());
  ex.Delimiter = ",";
  ex.QuotedBy = "\"";
  ex.Header = true;
  d.AddColumn({"ID", "", "", true});
  d.AddColumn({"Born", "yyyy-mm-dd", "", false});
  // PrepareConvert creates the writer and hands it from the export options to the destination,
  // which leaves ex.Writer() null. It also passes on the file name, the encoding and the column
  // structure.
  d.PrepareConvert();
  auto* w = dynamic_cast<TTxtWriter*>(d.Writer());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ex.Writer(), nullptr);  // handed over
  EXPECT_EQ(w->RealFileName(), dir.File("sub/orders.csv"));
  EXPECT_EQ(w->Encoding(), "UTF-8 + BOM");
  EXPECT_EQ(ex.DestTableStruct().ColumnNames, (TStringList{"ID", "Born"}));
  EXPECT_EQ(ex.DestTableStruct().DateFormats.Values("Born"), "yyyy-mm-dd");
  EXPECT_EQ(ex.DestTableStruct().NumericColumns, (TStringList{"ID"}));
  EXPECT_EQ(w->GetInfo(), "DataWriter class TTxtWriter\r\n Desc: To File: " + dir.File("sub/orders.csv"));

  TTableStruct src;
  src.Table = "Orders";
  src.SetColumnNames(TStringList{"ID", "Born"});
  src.FieldTypes.Set("ID", ftInteger);
  src.FieldTypes.Set("Born", ftDateTime);
  // ID is numeric, yet the written 7 is quoted, because QuotedNumber keeps its default of true.
  // The missing sub folder is created before the file is written, and the three leading bytes are
  // the mark that "UTF-8 + BOM" asks for.
  w->InitBySourceTableStruct(src);
  EXPECT_EQ(w->TableName, "Orders");
  EXPECT_EQ(w->GetWriteColumnCount(), 2);
  w->BeforeWork();
  w->StartRecord();
  w->SetValue(0, "7");
  w->SetValue(1, "2019-07-18");
  w->Write();
  w->AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("sub/orders.csv")), "\xEF\xBB\xBF\"ID\",\"Born\"\r\n\"7\",\"2019-07-18\"\r\n");
}

// The item file is named from the item in the folder, with '/' and ".." replaced by underscores:
// "sales/2019" becomes sales_2019.csv and ".." becomes __.csv. A trailing '/' on the folder adds
// no second separator.
TEST(FolderContainOptions, MakesOneSanitisedFilePerItem) {
  TempDir dir;
  TFolderContainOptions set("Csv");
  set.FolderOptions.DestFolder = dir.File("export");
  set.FolderOptions.Encoding = "Unicode";
  auto& ex = dynamic_cast<TTxtExportOptions&>(set.ExportOptions());
  ex.Delimiter = ",";
  ex.QuotedBy = "\"";
  ex.FileType = "csv";
  EXPECT_EQ(set.GetFolder(), dir.File("export"));

  TFileDestOptions item("Csv");
  set.MakeItemDest(item, {"sales/2019", "sales/2019"});
  EXPECT_EQ(item.FileOptions.DestFile, dir.File("export") + "/sales_2019.csv");
  EXPECT_EQ(item.FileOptions.Encoding, "Unicode");
  EXPECT_TRUE(item.ExportOptions().Equals(set.ExportOptions()));

  set.FolderOptions.DestFolder = dir.File("export") + "/";
  set.MakeItemDest(item, {"..", "x"});
  EXPECT_EQ(item.FileOptions.DestFile, dir.File("export") + "/__.csv");
}

TEST(FolderContainOptions, SavesFolderThenFormatKeys) {
  TFolderContainOptions set("Txt");
  set.FolderOptions.DestFolder = "/data/exp";
  set.FolderOptions.Encoding = "UTF-8";
  TIniFile ini;
  set.SaveToIni(ini, "Unload");
  // rfind with position 0 tests for a prefix, here the folder keys written ahead of the format
  // keys.
  EXPECT_EQ(ini.GetText().rfind("[Unload]\r\nDestFolder=/data/exp\r\nEncoding=UTF-8\r\nDestDelimiter=", 0), 0u);
  TFolderContainOptions back("Txt");
  back.LoadFromIni(ini, "Unload");
  EXPECT_TRUE(set.Equals(back));
}

TEST(DestFolderOptions, DefaultsToExportTablesInDocuments) {
  TempDir dir;
  // The default folder is export_tables under the folder named by XDG_DOCUMENTS_DIR.
  test::EnvGuard documents("XDG_DOCUMENTS_DIR", dir.File("docs"));
  TDestFolderOptions f;
  EXPECT_EQ(f.DestFolder, dir.File("docs") + "/export_tables");
}

}  // namespace
}  // namespace rowspill

namespace rowspill {
namespace {

TEST(WriterRegistration, FormatOptionsAreMadeByRegisteredName) {
  RegisterWriterClasses();
  // Registering twice must not fail, and each of the three type names makes the same options
  // class.
  RegisterWriterClasses();
  EXPECT_TRUE(TRttiUtil::IsRegistered("UTxtExportOptions.TTxtExportOptions"));
  for (const char* type : {"Txt", "Csv", "Tsv"}) {
    TFileDestOptions d(type);
    EXPECT_EQ(d.ExportOptions().ClassName(), "TTxtExportOptions") << type;
  }
}

}  // namespace
}  // namespace rowspill

namespace rowspill {
namespace {

TEST(FileDestOptions, ProposesDateFormatsOfSampleColumns) {
  TFileDestOptions d("Csv");
  const TSampleRows rows = {{"2019-07-18", "202012", "abc"}, {"2020-01-02", "202101", "def"}};
  // Column 0's samples match yyyy-mm-dd. The six-digit values of column 1 and the plain text of
  // column 2 match no format.
  EXPECT_EQ(d.MatchColumnFormat("Born", 0, rows), "yyyy-mm-dd");
  EXPECT_EQ(d.MatchColumnFormat("Month", 1, rows), "");
  EXPECT_EQ(d.MatchColumnFormat("Name", 2, rows), "");
  TDestColumnInfo info{"Born", "yyyy-mm-dd", "", false};
  d.AddMatchedColumn(info);  // the file matcher accepts every column
  EXPECT_EQ(d.DateFormatOf(0), "yyyy-mm-dd");
}

}  // namespace
}  // namespace rowspill
