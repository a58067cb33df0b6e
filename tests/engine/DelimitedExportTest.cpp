// A session run end to end into real delimited text files: the record
// converter driving the file destination's TTxtWriter, for each delimited
// type and encoding, checked byte for byte, and the CSV output read back by
// an independent reader (python3's csv module).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "SessionHarness.h"
#include "base/TextCodec.h"
#include "engine/SessionExecutor.h"
#include "support/TempDir.h"
#include "writers/FileDestOptions.h"
#include "writers/formats/txt/TxtExportOptions.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::TRows;
using test::TShape;
using test::TTestSession;
using test::TTestTable;

// Four rows covering a non-ASCII letter, an embedded double quote, an embedded CRLF and an empty
// value.
const TRows kRows = {{"1", "Zo\xC3\xAB"}, {"2", "A\"B"}, {"3", "x\r\ny"}, {"4", ""}};

struct TTypeCase {
  const char* format;
  const char* delimiter;
  const char* quote;
  bool header;
  // The UTF-8 text the file must hold for kRows.
  const char* text;
};

// In every type, a CRLF inside a value is written as one space ("x\r\ny" gives "x y"). Csv doubles
// a double quote inside a value, while Txt (single-quoted) and Tsv (unquoted) leave it as is; only
// Txt has no header line.
const TTypeCase kTypes[] = {
    {"Csv", ",", "\"", true,
     "\"ID\",\"Name\"\r\n\"1\",\"Zo\xC3\xAB\"\r\n\"2\",\"A\"\"B\"\r\n\"3\",\"x y\"\r\n\"4\",\"\"\r\n"},
    {"Txt", "|", "'", false, "'1'|'Zo\xC3\xAB'\r\n'2'|'A\"B'\r\n'3'|'x y'\r\n'4'|''\r\n"},
    {"Tsv", "TAB", "None", true, "ID\tName\r\n1\tZo\xC3\xAB\r\n2\tA\"B\r\n3\tx y\r\n4\t\r\n"},
};

// Builds the exact bytes expected for each encoding from the UTF-8 text: ANSI through
// Windows-1252, "UTF-8 + BOM" with three BOM bytes in front, and the two Unicode forms as UTF-16
// with out already holding the byte-order mark.
std::string Encode(const std::string& utf8, const std::string& encoding) {
  if (encoding == "ANSI") return Utf8ToCodePage(utf8, "WINDOWS-1252");
  if (encoding == "UTF-8") return utf8;
  if (encoding == "UTF-8 + BOM") return "\xEF\xBB\xBF" + utf8;
  std::string out = encoding == "Unicode" ? "\xFF\xFE" : "\xFE\xFF";
  Utf8ToUtf16(utf8, encoding == "Unicode Big Endian", out);
  return out;
}

struct DelimitedExport : ::testing::Test {
  TempDir dir;
  // Runs a 1To1 session of kRows into `file` and returns the executor's
  // result.
  bool Export(const TTypeCase& type, const std::string& encoding, const std::string& file,
              const std::string& logFile = std::string()) {
    // A one-to-one session of the single Orders table, given the temporary folder with a trailing
    // slash.
    TTestSession t(TShape::OneToOne, {TTestTable{"Orders", {"ID", "Name"}, kRows}}, dir.Path().string() + "/");
    auto options = std::make_unique<TTxtExportOptions>();
    options->Delimiter = type.delimiter;
    options->QuotedBy = type.quote;
    options->Header = type.header;
    // A file destination of the given format that owns the text options; the file name and
    // encoding are set on its FileOptions.
    auto dest = std::make_unique<TFileDestOptions>(type.format, std::move(options));
    dest->FileOptions.DestFile = file;
    dest->FileOptions.Encoding = encoding;
    t.session.DestSet().SetDestOptions(std::move(dest));
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    outputer.SetLogFile(logFile);
    executor.SetSession(t.session);
    executor.SetOutputer(&outputer);
    const bool ok = executor.Execute();
    // The number of records the executor counted, kept so the tests can check it after Export
    // returns.
    total = executor.Total;
    return ok;
  }
  int total = 0;
};

TEST_F(DelimitedExport, EveryTypeAndEncodingByteExact) {
  for (const TTypeCase& type : kTypes) {
    for (const std::string encoding : {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"}) {
      // The encoding's length (4, 5, 11, 7 or 18) keeps each file name apart within one type.
      const std::string file = dir.File(std::string("out_") + type.format + "_" + std::to_string(encoding.size()) + ".txt");
      ASSERT_TRUE(Export(type, encoding, file));
      EXPECT_EQ(total, 4);
      EXPECT_EQ(ReadFileBytes(file), Encode(type.text, encoding)) << type.format << " " << encoding;
    }
  }
}

TEST_F(DelimitedExport, SecondRunKeepsTheFirstOutputAsBak) {
  const std::string file = dir.File("orders.csv");
  // An earlier file at the destination must end up as file + ".bak", while the new export takes
  // its name.
  test::WriteFileBytes(file, "earlier export\r\n");
  ASSERT_TRUE(Export(kTypes[0], "UTF-8", file));
  EXPECT_EQ(ReadFileBytes(file + ".bak"), "earlier export\r\n");
  EXPECT_EQ(ReadFileBytes(file), kTypes[0].text);
}

TEST_F(DelimitedExport, HeadlessLogHoldsTheItemSummary) {
  const std::string file = dir.File("orders.csv");
  const std::string log = dir.File("convert.log");
  ASSERT_TRUE(Export(kTypes[0], "UTF-8", file, log));
  const std::string text = ReadFileBytes(log);
  // Matching from "] " skips whatever each log line starts with. "00:00:0" matches any elapsed
  // time under ten seconds.
  for (const std::string& line : std::vector<std::string>{"] Start Convert\r\n", "] From Table: dbo.Orders\r\n", "] To File: " + file + "\r\n",
                                 "] 4 records    Elapsed: 00:00:0", "] Total Convert Records: 4\r\n",
                                 "] End Convert\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(DelimitedExport, CsvReadsBackWithPythonCsv) {
  // The read-back needs python3; without it the test is skipped, not failed.
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string file = dir.File("orders.csv");
  ASSERT_TRUE(Export(kTypes[0], "UTF-8 + BOM", file));
  const std::string script = dir.File("read.py");
  // newline='' lets csv handle line ends inside quoted fields itself, and utf-8-sig drops the BOM
  // in front of the header.
  test::WriteFileBytes(script,
                       "import csv, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                       "    for row in csv.reader(f):\n"
                       "        print('|'.join(row))\n");
  const std::string out = dir.File("rows.txt");
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
  // Python's csv undoes the doubled quote, so "A""B" reads back as A"B.
  EXPECT_EQ(ReadFileBytes(out), "ID|Name\n1|Zo\xC3\xAB\n2|A\"B\n3|x y\n4|\n");
}

TEST_F(DelimitedExport, UnwritableDestinationFailsTheItem) {
  // A regular file named blocker means blocker/sub can never be created.
  test::WriteFileBytes(dir.File("blocker"), "x");
  // The executor still returns true here, but it counts no records.
  EXPECT_TRUE(Export(kTypes[0], "UTF-8", dir.File("blocker") + "/sub/orders.csv"));
  EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace rowspill
