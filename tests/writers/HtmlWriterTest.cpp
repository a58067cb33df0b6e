/*
 * Checks HTML export end to end. Each export builds its writer through THtmlExportOptions and
 * feeds columns and rows through RunWriter, then tests inspect the result in several ways: exact
 * page bytes, escaping of header names and cell values, the charset declaration for each encoding,
 * a round trip through an html5lib-based reader, and the DOM and screenshot of a headless
 * Chromium.
 */
#include "writers/formats/html/HtmlWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TextFormatKit.h"
#include "support/ExportOracle.h"
#include "support/TempDir.h"
#include "writers/formats/html/HtmlExportOptions.h"

namespace rowspill {
namespace {

using namespace test;

// The fixed style block and table opening that follow the charset line on every page; every line
// ends in CR LF.
const std::string kHead =
    "<style type=\"text/css\">\r\n"
    "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}\r\n"
    "body,td { font-size: 12px; line-height:22px; color: #000000;}\r\n"
    "table { width: 90%; border-collapse: collapse; }\r\n"
    "td { border: 1px outset #D1D7DC;}\r\n"
    "</style>\r\n<body>\r\n<br />\r\n<table>\r\n";

// CreateWriter must come before ConfigWriter and Writer(). The dynamic_cast to a reference throws
// std::bad_cast if the options produce some other writer type. Each call overwrites the named file
// in the given folder.
std::string Export(TempDir& dir, const std::vector<TCol>& cols, const TValueRows& rows,
                   const std::string& encoding = "UTF-8", const std::string& name = "out.html") {
  THtmlExportOptions options;
  options.CreateWriter();
  options.ConfigWriter();
  const std::string file = dir.File(name);
  RunWriter(dynamic_cast<THtmlWriter&>(*options.Writer()), cols, rows, file, encoding);
  return file;
}

// The header row uses td cells like data rows, no CR LF follows the closing html tag, and an
// export with no rows still writes the header row.
TEST(HtmlWriter, FixedPage) {
  TempDir dir;
  const std::vector<TCol> cols = {{"ID", ftInteger}, {"Name", ftString}};
  EXPECT_EQ(ReadFileBytes(Export(dir, cols, {{"1", "Ann"}})),
            "<html>\r\n<meta charset=\"utf-8\">\r\n" + kHead +
                "<tr>\r\n<td>ID</td>\r\n<td>Name</td>\r\n</tr>\r\n<tr>\r\n<td>1</td>\r\n<td>Ann</td>\r\n</tr>\r\n"
                "</table>\r\n</body>\r\n</html>");
  EXPECT_EQ(ReadFileBytes(Export(dir, cols, {})),
            "<html>\r\n<meta charset=\"utf-8\">\r\n" + kHead +
                "<tr>\r\n<td>ID</td>\r\n<td>Name</td>\r\n</tr>\r\n</table>\r\n</body>\r\n</html>");
}

// <, >, &, ' and " are all turned into entities, with ' written as &#39;. An empty value gives an
// empty td element.
TEST(HtmlWriter, CellsAndNamesAreEscaped) {
  TempDir dir;
  const std::string text =
      ReadFileBytes(Export(dir, {{"<b>Name</b>", ftString}, {"Note", ftString}}, {{"a<b & 'c' \"d\">", ""}}));
  EXPECT_NE(text.find("<td>&lt;b&gt;Name&lt;/b&gt;</td>\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<td>a&lt;b &amp; &#39;c&#39; &quot;d&quot;&gt;</td>\r\n<td></td>\r\n"), std::string::npos)
      << text;
}

TEST(HtmlWriter, CharsetIsDeclaredForEveryEncoding) {
  struct Case {
    const char* encoding;
    std::string meta;  // the line after <html>, empty for UTF-16 (BOM)
  } cases[] = {{"ANSI", "<meta charset=\"windows-1252\">\r\n"},
               {"UTF-8", "<meta charset=\"utf-8\">\r\n"},
               {"UTF-8 + BOM", "<meta charset=\"utf-8\">\r\n"},
               {"Unicode", ""},
               {"Unicode Big Endian", ""}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string bytes = ReadFileBytes(Export(dir, {{"V", ftString}}, {}, c.encoding));
    // Encode gives the expected bytes in the target encoding, including any byte order mark, so a
    // prefix comparison checks both the BOM and the charset line.
    const std::string head = Encode("<html>\r\n" + c.meta + "<style", c.encoding);
    EXPECT_EQ(bytes.substr(0, head.size()), head) << c.encoding;
  }
}

TEST(HtmlWriter, EveryEncodingParsesWithTheCellsIntact) {
  if (!HavePythonModules("html5lib")) GTEST_SKIP() << "python3-html5lib is not installed";
  const std::string markupName = "<i>\"Name\" & 'co'</i>";
  const TValueRows rows = {{kWorldText, "<script>alert(1)</script>"},
                           {"a & b < c > d \"e\" 'f'", ""},
                           {"line\r\nbreak\ttab", "bad \xFF byte"}};
  // Indexed in step with kEncodings: the encoding the reader reports for each export.
  const char* encodingSeen[] = {"windows-1252", "utf-8", "utf-8", "utf-16le", "utf-16be"};
  TempDir dir;
  for (size_t e = 0; e < std::size(kEncodings); ++e) {
    const std::string encoding = kEncodings[e];
    SCOPED_TRACE(encoding);
    const std::string file =
        Export(dir, {{markupName, ftString}, {"Other", ftString}}, rows, encoding, "p" + std::to_string(e) + ".html");
    // Row -1 holds the detected encoding, row 0 the header names, and rows 1 onward the data
    // cells.
    std::vector<TOracleValue> want = {{-1, "encoding", "encoding", encodingSeen[e]},
                                      {0, "0", "s", markupName},
                                      {0, "1", "s", "Other"}};
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < 2; ++c) {
        std::string v = rows[r][c];
        // HTML readers turn CR LF into LF.
        if (v == "line\r\nbreak\ttab") v = "line\nbreak\ttab";
        // The invalid byte 0xFF reads back as U+FFFD, the Unicode replacement character.
        if (v == "bad \xFF byte") v = "bad \xEF\xBF\xBD byte";
        want.push_back({static_cast<int>(r + 1), std::to_string(c), "s", v});
      }
    EXPECT_EQ(ReadWithOracle("html", file), want);
  }
}

// Chromium renders one export; the DOM it builds must hold the cell texts,
// and a screenshot is kept for review in build/screenshots/html-export.png.
TEST(HtmlWriter, ChromiumShowsThePage) {
  std::string chromium;
  for (const char* name : {"chromium", "chromium-browser"})
    if (HaveProgram(name)) {
      chromium = name;
      break;
    }
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  const std::string file = Export(dir, {{"ID", ftInteger}, {"<Name>", ftString}, {"Note", ftString}},
                                  {{"1", kWorldText, "a < b & c"}, {"2", "<b>not bold</b>", ""}, {"3", "Zo\xC3\xAB", "x"}},
                                  "ANSI", "page.html");
  // A private profile folder inside the temporary directory and disabled background networking
  // keep the run independent of the user's browser profile.
  const std::string common = " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                             " --disable-background-networking --disable-component-update --disable-sync"
                             " --user-data-dir=" + ShellQuote(dir.File("profile"));
  std::string dom;
  // --dump-dom prints the DOM after parsing; stderr is discarded so that only the DOM reaches the
  // comparison.
  ASSERT_EQ(RunCommand(chromium + common + " --dump-dom " + ShellQuote("file://" + file) + " 2>/dev/null", &dom), 0)
      << dom;
  // ANSI page: the characters outside Windows-1252 arrive as references and
  // the declared charset makes the rest show right.
  EXPECT_NE(dom.find("<td>" + kWorldText + "</td>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td>&lt;b&gt;not bold&lt;/b&gt;</td>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td>&lt;Name&gt;</td>"), std::string::npos) << dom;
  // The screenshot goes into a "screenshots" folder beside the binary folder, as the comment above
  // the test names.
  const std::filesystem::path shots = std::filesystem::path(ROWSPILL_BIN_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = (shots / "html-export.png").string();
  // The old screenshot is removed first, so the size check can only pass on a file written by this
  // run.
  std::filesystem::remove(shot);
  std::string out;
  EXPECT_EQ(RunCommand(chromium + common + " --window-size=800,300 --screenshot=" + ShellQuote(shot) + " " +
                           ShellQuote("file://" + file),
                       &out),
            0)
      << out;
  // Anything over 1000 bytes is taken as a real image; a missing file counts as size 0.
  EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0u, 1000u) << out;
}

}  // namespace
}  // namespace rowspill
