// The bad-record file: backups, removal when nothing was refused, the
// fallback folder, and its CSV form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "EngineDoubles.h"
#include "base/Errors.h"
#include "engine/BadFileCreator.h"
#include "services/Log.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::TMemoryReader;
using test::WriteFileBytes;

const std::string kBom = "\xEF\xBB\xBF";

struct BadFileFixture : ::testing::Test {
  TempDir dir;
  TMemoryReader reader{{"ID", "Name"}, {{"1", "a,b"}, {"2", "say \"hi\""}, {"3", "line\r\nbreak"}}};
  TBadFileCreator bad;
  void SetUp() override { reader.BadFileName = dir.File("orders_bad.csv"); }
  // Writes the given 1-based rows the way the converter does.
  void Refuse(std::initializer_list<int> rows) {
    reader.Open();
    bad.Setup(reader);
    bad.StartCreate();
    for (int row : rows) {
      reader.GotoIndex(row);
      bad.WriteRecord();
    }
    bad.EndCreate();
    reader.Close();
  }
};

TEST_F(BadFileFixture, WritesPlainValuesAsUtf8CsvWithBom) {
  Refuse({1, 2, 3});
  EXPECT_TRUE(bad.HasRecords());
  EXPECT_EQ(ReadFileBytes(reader.BadFileName),
            kBom + "\"1\",\"a,b\"\r\n\"2\",\"say \"\"hi\"\"\"\r\n\"3\",\"line break\"\r\n");
}

TEST_F(BadFileFixture, EarlierFileIsKeptAsBakNotEmptied) {
  WriteFileBytes(reader.BadFileName, "previous bad records\r\n");
  Refuse({2});
  EXPECT_EQ(ReadFileBytes(reader.BadFileName + ".bak"), "previous bad records\r\n");
  EXPECT_EQ(ReadFileBytes(reader.BadFileName), kBom + "\"2\",\"say \"\"hi\"\"\"\r\n");
}

TEST_F(BadFileFixture, NoBakOfAFileThatDidNotExist) {
  Refuse({1});
  EXPECT_FALSE(std::filesystem::exists(reader.BadFileName + ".bak"));
}

TEST_F(BadFileFixture, EarlierFileIsRemovedWhenNothingIsRefused) {
  WriteFileBytes(reader.BadFileName, "old\r\n");
  Refuse({});
  EXPECT_FALSE(bad.HasRecords());
  EXPECT_FALSE(std::filesystem::exists(reader.BadFileName));
}

TEST_F(BadFileFixture, UnusableFolderFallsBackToTheDocumentsFolder) {
  TempDir documents;
  test::EnvGuard documentsDir("XDG_DOCUMENTS_DIR", documents.Path().string());
  // A regular file where the folder should be: the folder can never be made.
  WriteFileBytes(dir.File("blocker"), "x");
  reader.BadFileName = dir.File("blocker") + "/sub/orders_bad.csv";
  Refuse({1});
  const std::string expected = (documents.Path() / "Rowspill" / "orders_bad.csv").string();
  EXPECT_EQ(bad.FileName(), expected);
  EXPECT_EQ(ReadFileBytes(expected), kBom + "\"1\",\"a,b\"\r\n");
}

// The place of the file is only needed once a record is refused: a reader
// that cannot name one (no usable Documents folder) does not stop an item
// without refused records.
TEST_F(BadFileFixture, NoRefusedRecordNeedsNoPlaceForTheFile) {
  struct NoPlaceReader : TMemoryReader {
    using TMemoryReader::TMemoryReader;
    std::string GetBadFileName() override { throw EConvertError("Cannot create \"/nonexistent/Documents/\""); }
  } reader2{{"ID"}, {{"1"}}};
  reader2.Open();
  EXPECT_NO_THROW({
    bad.Setup(reader2);
    bad.StartCreate();
    bad.EndCreate();
  });
  EXPECT_FALSE(bad.HasRecords());
}

// A refused record whose file cannot be written anywhere is lost from the
// file only; the run's log says where the file could not be written.
TEST_F(BadFileFixture, UnwritableFileIsReportedWithItsPlace) {
  TMemoryLogAppender cmdline;
  TLog::GetLogger("cmdline").AddAppender(&cmdline);
  WriteFileBytes(dir.File("blocker"), "x");
  {
    test::EnvGuard documentsDir("XDG_DOCUMENTS_DIR", dir.File("blocker") + "/docs");
    reader.BadFileName = dir.File("blocker") + "/sub/orders_bad.csv";
    EXPECT_NO_THROW(Refuse({1, 2}));
  }
  TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
  EXPECT_FALSE(bad.HasRecords());
  const std::string text = cmdline.GetText();
  EXPECT_NE(text.find("The bad-record file could not be written: " + dir.File("blocker")), std::string::npos) << text;
}

TEST_F(BadFileFixture, HeaderLineWhenTheReaderHasOne) {
  struct HeaderReader : TMemoryReader {
    using TMemoryReader::TMemoryReader;
    bool HasHeaderRow() const override { return true; }
  } headed{{"ID", "Name"}, {{"7", "x"}}};
  headed.BadFileName = dir.File("h_bad.csv");
  headed.Open();
  bad.Setup(headed);
  bad.StartCreate();
  bad.WriteRecord();
  bad.EndCreate();
  EXPECT_EQ(ReadFileBytes(headed.BadFileName), kBom + "\"ID\",\"Name\"\r\n\"7\",\"x\"\r\n");
}

}  // namespace
}  // namespace rowspill
