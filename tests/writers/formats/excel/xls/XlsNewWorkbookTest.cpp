// New .xls workbooks written through the workbook layer, read back by xlrd
// and LibreOffice.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <vector>
#include <string>

#include "support/TempDir.h"
#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/xls/XlsOracle.h"

namespace rowspill::test {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// JSON string literal of plain or UTF-8 text without quotes or backslashes.
std::string Js(const std::string& text) { return "\"" + text + "\""; }

TEST(XlsNewWorkbook, TextAndNumbersReadBackByXlrdAndLibreOffice) {
  if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
  TempDir dir;
  const std::string path = dir.File("out.xls");
  // Long texts cross the 8224-byte record limit of the string table, in the
  // one-byte and the two-byte form.
  const std::string longLatin = Repeat("\xC3\xA9", 9000);
  const std::string longWide = Repeat("\xE4\xB8\xAD", 6000);
  struct TCase {
    std::string Text;
    double Number;
    std::string Expected;  // number as xlrd reports it
  };
  const TCase cases[] = {
      {"plain", 12.5, "12.5"},
      {"", 42, "42.0"},
      {"caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", -7, "-7.0"},
      {"007", 123456789012.0, "123456789012.0"},
      {longLatin, 1e300, "1e+300"},
      {longWide, -0.001, "-0.001"},
      {"tab\tand\nnew line", 536870912.0, "536870912.0"},
  };
  {
    auto wb = OpenXlsWorkbook("", path);
    EXPECT_EQ(wb->MaxRows(), 65536);
    EXPECT_EQ(wb->MaxColumns(), 256);
    wb->BeginNewSheet("Data", "");
    wb->WriteText(0, "Text");
    wb->WriteText(1, "Number");
    wb->EndRow();
    for (const TCase& c : cases) {
      wb->WriteText(0, c.Text);
      wb->WriteNumber(1, c.Number);
      wb->EndRow();
    }
    wb->EndSheet();
    wb->BeginNewSheet("Second", "Data");  // inserted before "Data"
    wb->WriteNumber(255, 1);              // the last column an .xls sheet has
    wb->EndRow();
    wb->EndSheet();
    ASSERT_EQ(wb->Sheets().size(), 2u);
    EXPECT_EQ(wb->Sheets()[1].UsedRows, 1 + static_cast<int64_t>(std::size(cases)));
    wb->Save();
  }
  EXPECT_EQ(XlsStructure(path), "ok");
  const auto sheets = XlrdSheets(path);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].Name, "Second");
  EXPECT_EQ(sheets[0].At(0, 255), "1.0");
  const TXlrdSheet& data = sheets[1];
  EXPECT_EQ(data.Name, "Data");
  ASSERT_EQ(data.Rows, 1 + static_cast<int64_t>(std::size(cases)));
  EXPECT_EQ(data.At(0, 0), Js("Text"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int64_t row = static_cast<int64_t>(i) + 1;
    const std::string expectedText =
        cases[i].Text == "tab\tand\nnew line" ? std::string("\"tab\\tand\\nnew line\"") : Js(cases[i].Text);
    EXPECT_EQ(data.At(row, 0), expectedText) << "row " << row;
    EXPECT_EQ(data.At(row, 1), cases[i].Expected) << "row " << row;
  }

  if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const auto csv = LibreOfficeCsv(path, dir.Path().string());
  ASSERT_EQ(csv.count("Data"), 1u);
  const std::string& text = csv.at("Data");
  EXPECT_NE(text.find("plain,12.5"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("007,123456789012"), std::string::npos);
  EXPECT_NE(text.find(longWide), std::string::npos);
  EXPECT_NE(text.find("caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80,-7"), std::string::npos);
}

// A full sheet of unique texts, then a continuation sheet placed before it,
// as the writer does when a sheet reaches its limit.
TEST(XlsNewWorkbook, FullSheetAndContinuationSheet) {
  if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
  TempDir dir;
  const std::string path = dir.File("big.xls");
  {
    auto wb = OpenXlsWorkbook("", path);
    wb->BeginNewSheet("Data", "");
    for (int64_t r = 0; r < 65536; ++r) {
      wb->WriteText(0, "row " + std::to_string(r));
      wb->WriteNumber(1, static_cast<double>(r) + 0.5);
      wb->WriteText(2, "same");
      wb->EndRow();
    }
    // The sheet is full: no row 65537.
    EXPECT_THROW(wb->WriteText(0, "one too many"), EWorkbookError);
    wb->EndSheet();
    wb->BeginNewSheet("Data_2", "Data");
    for (int r = 0; r < 4466; ++r) {
      wb->WriteText(0, "more " + std::to_string(r));
      wb->EndRow();
    }
    wb->EndSheet();
    const auto info = wb->Sheets();
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].Name, "Data_2");
    EXPECT_EQ(info[0].UsedRows, 4466);
    EXPECT_EQ(info[1].UsedRows, 65536);
    wb->Save();
  }
  EXPECT_EQ(XlsStructure(path), "ok");
  const auto sheets = XlrdSheets(path, 2, 2);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].Name, "Data_2");
  EXPECT_EQ(sheets[0].Rows, 4466);
  EXPECT_EQ(sheets[0].At(4465, 0), Js("more 4465"));
  EXPECT_EQ(sheets[1].Name, "Data");
  EXPECT_EQ(sheets[1].Rows, 65536);
  EXPECT_EQ(sheets[1].At(0, 0), Js("row 0"));
  EXPECT_EQ(sheets[1].At(65535, 0), Js("row 65535"));
  EXPECT_EQ(sheets[1].At(65535, 1), "65535.5");
  EXPECT_EQ(sheets[1].At(65534, 2), Js("same"));
}

TEST(XlsNewWorkbook, SheetNamesAreCheckedAndCompareWithoutCase) {
  TempDir dir;
  auto wb = OpenXlsWorkbook("", dir.File("names.xls"));
  wb->BeginNewSheet("Data", "");
  wb->EndSheet();
  wb->BeginNewSheet("\xC3\x84rger", "");
  wb->EndSheet();
  for (const std::string& bad : std::vector<std::string>{"a:b", "x[1]", "what?", "a/b", "a\\b", "star*", "'quoted'", "",
                                std::string(32, 'n'), "DATA", "data", "\xC3\xA4RGER"}) {
    EXPECT_THROW(wb->BeginNewSheet(bad, ""), EWorkbookError) << bad;
  }
  EXPECT_THROW(wb->RenameSheet("Data", "\xC3\xA4rger"), EWorkbookError);
  EXPECT_THROW(wb->BeginReplaceSheet("Missing"), EWorkbookError);
  EXPECT_NO_THROW(wb->BeginNewSheet(std::string(31, 'n'), ""));
  wb->EndSheet();
  EXPECT_NO_THROW(wb->RenameSheet("data", "DATA"));  // a change of case is a rename
  EXPECT_EQ(wb->Sheets()[0].Name, "DATA");
}

TEST(XlsNewWorkbook, NothingIsLeftWhenNotSaved) {
  TempDir dir;
  const std::string path = dir.File("never.xls");
  {
    auto wb = OpenXlsWorkbook("", path);
    wb->BeginNewSheet("Data", "");
    wb->WriteText(0, "x");
    wb->EndRow();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "scratch files were left behind";
  auto empty = OpenXlsWorkbook("", path);
  EXPECT_THROW(empty->Save(), EWorkbookError);  // a workbook needs a sheet
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The process file-size limit stands in for a disk that fills up: writes
// past it fail as they would on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

TEST(XlsNewWorkbook, FullDiskFailsClearlyAndLeavesNothing) {
  TempDir dir;
  const std::string path = dir.File("full.xls");
  for (const rlim_t limit : {rlim_t{100 * 1024}, rlim_t{3584 * 1024}}) {
    // Small: the scratch data fails while rows arrive; larger: the rows fit
    // their scratch file and the workbook itself fails.
    std::string message;
    {
      TFileSizeLimit full(limit);
      try {
        auto wb = OpenXlsWorkbook("", path);
        wb->BeginNewSheet("Data", "");
        for (int r = 0; r < 60000; ++r) {
          wb->WriteText(0, "row " + std::to_string(r));
          wb->WriteNumber(1, r + 0.25);
          wb->EndRow();
        }
        wb->Save();
      } catch (const EWorkbookError& e) {
        message = e.what();
      }
    }
    EXPECT_FALSE(message.empty()) << "limit " << limit << ": no error was raised";
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "limit " << limit << ": files were left behind";
  }
}

}  // namespace
}  // namespace rowspill::test
