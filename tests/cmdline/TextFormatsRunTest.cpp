// Headless runs of the real program exporting a table of every common SQL
// Server type, with hard values, to XML, JSON and HTML through the FreeTDS
// ODBC driver and the sample server; every file is read back by an
// independent parser (python3 xml.etree, json, html5lib; xmllint) and
// compared value by value with the source rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/ExportOracle.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// The five encoding names the sessions accept. Their lengths (4, 5, 11, 7 and 18) all differ, and
// the tests use them to give each output file its own name.
const char* const kEncodings[] = {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"};

// Maps an encoding name to the python codec used for decoding. "utf-8-sig" drops a BOM when one is
// present, and "utf-16" takes the byte order from the BOM.
std::string Codec(const std::string& encoding) {
  if (encoding == "ANSI") return "cp1252";
  return encoding.find("UTF-8") != std::string::npos ? "utf-8-sig" : "utf-16";
}

// Columns in table order, and what the database layer delivers for them.
const std::vector<std::string> kColumns = {"ID",   "Name", "Price", "Ratio", "Active", "Added", "Day",
                                           "Note", "Raw",  "Code",  "Ctl",   "DataSet", "Say \"Hi\" <x>"};

std::string Pictures() {
  // char(1)..char(31) but TAB, LF, CR: each as its control picture.
  std::string s;
  // Every other control becomes the bytes E2 90 followed by 0x80 + c: c = 1 gives E2 90 81, and c
  // = 31 gives E2 90 9F.
  for (int c = 1; c < 0x20; ++c)
    s += (c == 9 || c == 10 || c == 13) ? std::string(1, static_cast<char>(c))
                                        : "\xE2\x90" + std::string(1, static_cast<char>(0x80 + c));
  return s;
}

// The raw characters 1 to 31 as the Ctl column holds them, the same text that ControlsSql builds
// on the database side.
std::string Controls() {
  std::string s;
  for (int c = 1; c < 0x20; ++c) s += static_cast<char>(c);
  return s;
}

// Source rows as the database layer gives them (NULL as empty text).
const std::vector<std::vector<std::string>>& Rows() {
  // Built once on the first call. There is one row per INSERT in SetUp, each with the thirteen
  // columns of kColumns in order.
  static const std::vector<std::vector<std::string>> rows = {
      {"1", "Zo\xC3\xAB <b>&amp; \xE2\x82\xAC", "12.50", "0.25", "True", "2024-05-01 13:45:00.5", "2024-05-01",
       "line1\r\nline2 ]]> end", "00FF10", "6F9619FF-8B86-D011-B42D-00C04FD430C8", Controls(), "root-like", "'q'"},
      // The driver itself turns a lone surrogate into "?", and the sample
      // server an invalid byte into U+FFFD, before any writer sees them.
      {"2", "lone ? bad \xEF\xBF\xBD", "", "", "False", "", "", "", "", "", "", "", ""},
      {"3", "\xF0\x9F\x98\x80 \xE5\x90\x8D\xE5\x89\x8D", "-3.25", "1e+20", "", "1999-12-31 23:59:59", "1999-12-31",
       "{\"a\": [1, \"\xE2\x82\xAC\"]}", "", "", "", "", ""},
  };
  return rows;
}

class TextFormatsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The oracle reads each format with these python modules, so without them no test here can
    // check anything.
    if (!HavePythonModules("json xml.etree.ElementTree html5lib")) GTEST_SKIP() << "python3 with html5lib is needed";
    server_.AddLogin("demo", "demo");
    // The table must be created and filled before Start. The quoted last column name holds a
    // space, quotes and angle brackets, so each format's name escaping is tested.
    server_.ExecSqlite("Shop", "dbo",
                       "CREATE TABLE Items(ID int PRIMARY KEY, Name nvarchar(50), Price decimal(10,2), Ratio float,"
                       " Active bit, Added datetime2, Day date, Note nvarchar(-1), Raw varbinary(8),"
                       " Code uniqueidentifier, Ctl varchar(50), DataSet nvarchar(20), \"Say \"\"Hi\"\" <x>\" nchar(3));"
                       "INSERT INTO Items VALUES (1, 'Zo\xC3\xAB <b>&amp; \xE2\x82\xAC', 12.5, 0.25, 1,"
                       " '2024-05-01 13:45:00.5', '2024-05-01', 'line1'||char(13)||char(10)||'line2 ]]> end',"
                       " X'00FF10', '6F9619FF-8B86-D011-B42D-00C04FD430C8', " + ControlsSql() + ", 'root-like', '''q''');"
                       "INSERT INTO Items VALUES (2, CAST(X'6C6F6E6520EDA0802062616420FF' AS TEXT), NULL, NULL, 0,"
                       " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
                       "INSERT INTO Items VALUES (3, '\xF0\x9F\x98\x80 \xE5\x90\x8D\xE5\x89\x8D', -3.25, 1e20, NULL,"
                       " '1999-12-31 23:59:59', '1999-12-31', '{\"a\": [1, \"\xE2\x82\xAC\"]}', NULL, NULL, NULL,"
                       " NULL, NULL);");
    server_.Start();
    work_ = dir_.Path();
    fs::create_directories(work_ / "home");
  }

  static std::string ControlsSql() {
    std::string s;
    // Builds char(1)||char(2)||...||char(31), the SQL form of Controls(); "||" goes before every
    // term except the first.
    for (int c = 1; c < 0x20; ++c) s += (c > 1 ? "||" : "") + std::string("char(") + std::to_string(c) + ")";
    return s;
  }

  // Writes a session for the Items table and runs the program on it;
  // returns the output file.
  fs::path Export(const std::string& destType, const std::string& encoding, const std::string& formatKeys,
                  const std::string& name) {
    const fs::path out = work_ / "out" / name;
    const fs::path session = work_ / (name + ".uld");
    // A minimal session in INI form with CRLF lines. formatKeys must end with its own CRLF, since
    // it is pasted straight in front of LoadRowsType.
    WriteFileBytes(session.string(), "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=" +
                                         destType + "\r\nSourceSchema=dbo\r\nSourceTable=Items\r\nDestFile=" +
                                         out.string() + "\r\nEncoding=" + encoding + "\r\n" + formatKeys +
                                         "LoadRowsType=All\r\nErrorsToAllow=0\r\n[SourceDB]\r\nServer=127.0.0.1\r\n"
                                         "Port=" + std::to_string(server_.Port()) +
                                         "\r\nAuthentication=SQL Server Authentication\r\nUsername=demo\r\n"
                                         "Database=Shop\r\nPasswordEncrypted=0\r\nPassword=demo\r\n");
    const fs::path log = work_ / (name + ".log");
    std::string output;
    // Runs headless with DISPLAY removed, and points the XDG data and config folders at the
    // temporary home, so the program uses only that home.
    const int status = RunCommand("cd " + ShellQuote(work_.string()) + " && env -u DISPLAY XDG_DATA_HOME=" +
                                      ShellQuote((work_ / "home").string()) + " XDG_CONFIG_HOME=" +
                                      ShellQuote((work_ / "home").string()) + " " + ShellQuote(ROWSPILL_PROGRAM) +
                                      " " + ShellQuote("session=" + session.string()) + " " +
                                      ShellQuote("logfile=" + log.string()),
                                  &output);
    // EXPECT rather than ASSERT, so the file is still returned and compared even when the run
    // reports trouble.
    EXPECT_EQ(status, 0) << output;
    const std::string logText = ReadFileBytes(log.string());
    // Every run must report all three rows as converted.
    EXPECT_NE(logText.find("Total Convert Records: 3"), std::string::npos) << logText;
    return out;
  }

  SampleServer server_;
  TempDir dir_;
  fs::path work_;
};

TEST_F(TextFormatsRun, XmlInEveryEncodingAndForm) {
  // xmllint adds a well-formedness check and is used only where it is installed.
  const bool lint = HaveProgram("xmllint");
  const std::vector<std::string> tags = {"ID",  "Name", "Price", "Ratio", "Active", "Added",   "Day",
                                         "Note", "Raw", "Code",  "Ctl",   "DataSet", "Say_x0020__x0022_Hi_x0022__x0020__x003C_x_x003E_"};
  for (const char* form : {"Child Element", "Attribute"}) {
    for (const char* encoding : kEncodings) {
      const bool attr = std::string(form) == "Attribute";
      // The attribute form runs only in UTF-8; the child-element form runs in all five encodings.
      if (attr && std::string(encoding) != "UTF-8") continue;
      SCOPED_TRACE(std::string(form) + " / " + encoding);
      const fs::path file = Export("Xml", encoding, "FieldNodeType=" + std::string(form) + "\r\n",
                                   std::string(attr ? "a" : "c") + std::to_string(std::string(encoding).size()) + ".xml");
      if (lint) {
        std::string why;
        EXPECT_EQ(XmlLint(file.string(), &why), 0) << why;
      }
      // Row -1 is the document's root element. Its name is DataSet, which is not the column of the
      // same name.
      std::vector<TOracleValue> want = {{-1, "DataSet", "root", ""}};
      for (size_t r = 0; r < Rows().size(); ++r) {
        const int row = static_cast<int>(r);
        // Each row starts with its Items record element, ahead of its column values.
        want.push_back({row, "Items", "record", ""});
        for (size_t c = 0; c < kColumns.size(); ++c) {
          std::string v = Rows()[r][c];
          // XML holds control characters as their control pictures, so a non-empty Ctl is expected
          // as Pictures().
          if (kColumns[c] == "Ctl" && !v.empty()) v = Pictures();
          // Large objects (Note nvarchar(max), Raw varbinary) are CDATA
          // sections framed by line breaks in the child-element form.
          const bool lob = kColumns[c] == "Note" || kColumns[c] == "Raw";
          // For example, "00FF10" in Raw is expected as "\n\n00FF10\n\n    "; NULL values stay
          // empty, with no framing.
          if (lob && !attr && !v.empty()) v = "\n\n" + v + "\n\n    ";
          want.push_back({row, tags[c], "s", v});
        }
      }
      EXPECT_EQ(ReadWithOracle(attr ? "xml-attr" : "xml-child", file.string()), want);
    }
  }
}

TEST_F(TextFormatsRun, JsonInEveryEncodingAndLayout) {
  struct Layout {
    const char* format;
    const char* oracle;
  } layouts[] = {{"Array With Name", "json-named"},
                 {"Array Without Name", "json-array"},
                 {"One By One", "json-onebyone"},
                 {"MongoDB Export Format", "json-lines"}};
  // Kinds and texts as python's json reads them, column by column.
  auto expect = [](size_t r, size_t c) -> std::pair<std::string, std::string> {
    const std::string& v = Rows()[r][c];
    const std::string& name = kColumns[c];
    // Numeric columns come back as JSON numbers in python's text for them: 12.50 as 12.5, 1e+20
    // unchanged, and NULL as kind "z".
    if (name == "ID" || name == "Price" || name == "Ratio") {
      if (v.empty()) return {"z", ""};
      if (name == "Ratio" && v == "1e+20") return {"n", "1e+20"};
      if (v == "12.50") return {"n", "12.5"};
      return {"n", v};
    }
    // A bit becomes a JSON boolean; NULL again gives kind "z".
    if (name == "Active") return v.empty() ? std::pair<std::string, std::string>{"z", ""}
                                           : std::pair<std::string, std::string>{"b", v == "True" ? "true" : "false"};
    if (name == "Added" || name == "Day") {
      if (v.empty()) return {"z", ""};
      // Dates become ISO text with a T, milliseconds padded to three digits and a Z suffix. So
      // 13:45:00.5 becomes 13:45:00.500Z, and a plain date gets midnight.
      if (v == "2024-05-01 13:45:00.5") return {"s", "2024-05-01T13:45:00.500Z"};
      if (v == "2024-05-01") return {"s", "2024-05-01T00:00:00.000Z"};
      if (v == "1999-12-31") return {"s", "1999-12-31T00:00:00.000Z"};
      return {"s", "1999-12-31T23:59:59.000Z"};
    }
    // A Note holding JSON text is expected as kind "j", written back without the blanks after ':'
    // and ','.
    if (name == "Note" && !v.empty() && v[0] == '{') return {"j", "{\"a\":[1,\"\xE2\x82\xAC\"]}"};
    // Everything else is a JSON string with its text unchanged, including Ctl's raw controls (no
    // control pictures here).
    return {"s", v};
  };
  for (const Layout& l : layouts) {
    for (const char* encoding : kEncodings) {
      const bool named = std::string(l.oracle) == "json-named";
      // Only the named-array layout runs in every encoding; the other layouts run once, in UTF-8.
      if (!named && std::string(encoding) != "UTF-8") continue;
      SCOPED_TRACE(std::string(l.format) + " / " + encoding);
      const fs::path file = Export("Json", encoding, "JsonFormat=" + std::string(l.format) + "\r\n",
                                   std::string(l.oracle) + std::to_string(std::string(encoding).size()) + ".json");
      std::vector<TOracleValue> want;
      // Only the named layout adds an Items array entry, at row -1, ahead of the records.
      if (named) want.push_back({-1, "Items", "array", ""});
      for (size_t r = 0; r < Rows().size(); ++r) {
        // Record entries carry no name in JSON.
        want.push_back({static_cast<int>(r), "", "record", ""});
        for (size_t c = 0; c < kColumns.size(); ++c) {
          auto [kind, text] = expect(r, c);
          want.push_back({static_cast<int>(r), kColumns[c], kind, text});
        }
      }
      // Only the JSON checks pass a codec, taken from Codec, to the oracle.
      EXPECT_EQ(ReadWithOracle(l.oracle, file.string(), Codec(encoding)), want);
    }
  }
}

TEST_F(TextFormatsRun, HtmlInEveryEncoding) {
  // The character set expected for each entry of kEncodings, in the same order: both UTF-8 forms
  // read as utf-8, and "Unicode" reads as little-endian UTF-16.
  const char* seen[] = {"windows-1252", "utf-8", "utf-8", "utf-16le", "utf-16be"};
  for (size_t e = 0; e < std::size(kEncodings); ++e) {
    SCOPED_TRACE(kEncodings[e]);
    const fs::path file = Export("Html", kEncodings[e], "", "p" + std::to_string(e) + ".html");
    std::vector<TOracleValue> want = {{-1, "encoding", "encoding", seen[e]}};
    // Row 0 is the header row holding the column names, with cells keyed by column index as text.
    for (size_t c = 0; c < kColumns.size(); ++c) want.push_back({0, std::to_string(c), "s", kColumns[c]});
    for (size_t r = 0; r < Rows().size(); ++r)
      for (size_t c = 0; c < kColumns.size(); ++c) {
        std::string v = Rows()[r][c];
        if (kColumns[c] == "Ctl" && !v.empty()) v = Pictures();
        v = std::regex_replace(v, std::regex("\r\n?"), "\n");  // as every HTML reader does
        // Data rows are numbered from 1, after the header.
        want.push_back({static_cast<int>(r + 1), std::to_string(c), "s", v});
      }
    EXPECT_EQ(ReadWithOracle("html", file.string()), want);
  }
}

}  // namespace
}  // namespace rowspill::test
