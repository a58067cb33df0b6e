/*
 * Tests TXmlWriter output, mostly with the writer set up by TXmlExportOptions the way an export
 * does it. Export sets a table name and field node type on the options, lets them create and
 * configure the writer, and runs it through RunWriter from TextFormatKit. Tests check the exact
 * bytes of both layouts, escaping in each context, the declaration for each encoding, names mapped
 * to valid XML names and back, default root and record names, and saving, loading and checking the
 * options. Wider round trips use xmllint when it is installed and read files back with
 * ReadWithOracle, and are skipped when the Python modules they check for are missing.
 */
#include "writers/formats/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <regex>

#include "TextFormatKit.h"
#include "base/IniFile.h"
#include "support/ExportOracle.h"
#include "support/TempDir.h"
#include "writers/formats/xml/XmlExportOptions.h"
#include "writers/formats/xml/XmlNames.h"

namespace rowspill {
namespace {

using namespace test;

// U+FFFD in UTF-8, which the readers report in place of input the writer cannot keep as it is.
const std::string kFFFD = "\xEF\xBF\xBD";

// Writes through the options, as an export does.
std::string Export(TempDir& dir, const std::string& table, const std::string& nodeType, const std::vector<TCol>& cols,
                   const TValueRows& rows, const std::string& encoding = "UTF-8",
                   const std::string& name = "out.xml") {
  // SetTableName derives the root and record names first. CreateWriter and ConfigWriter then build
  // and configure the writer. The dynamic_cast to a reference throws std::bad_cast unless that
  // writer is a TXmlWriter.
  TXmlExportOptions options;
  options.SetTableName(table);
  options.FieldNodeType = nodeType;
  options.CreateWriter();
  options.ConfigWriter();
  auto& w = dynamic_cast<TXmlWriter&>(*options.Writer());
  const std::string file = dir.File(name);
  RunWriter(w, cols, rows, file, encoding);
  return file;
}

TEST(XmlWriter, ChildElementsAndAttributesLayout) {
  TempDir dir;
  const std::vector<TCol> cols = {{"ID", ftInteger}, {"Name", ftString}};
  // The record name Order is derived from the table Orders. In child form each column is a nested
  // element, and in attribute form a record is one empty-element tag with name="value" pairs.
  EXPECT_EQ(ReadFileBytes(Export(dir, "Orders", "Child Element", cols, {{"1", "x"}})),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Orders>\r\n  <Order>\r\n    <ID>1</ID>\r\n"
            "    <Name>x</Name>\r\n  </Order>\r\n</Orders>");
  EXPECT_EQ(ReadFileBytes(Export(dir, "Orders", "Attribute", cols, {{"1", "x"}})),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Orders>\r\n  <Order ID=\"1\" Name=\"x\" />\r\n</Orders>");
  // With no rows, only the root start and end tags are written, so the empty node type has no
  // effect here.
  EXPECT_EQ(ReadFileBytes(Export(dir, "Orders", "", cols, {})),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Orders>\r\n</Orders>");
}

TEST(XmlWriter, ValuesAreEscapedPerContext) {
  // Each case looks for only its column's part of the record. Text escapes all five specials, even
  // inside an existing entity, and writes CR as &#13; because a parser would otherwise normalise
  // it away. Memo types use CDATA framed by CRLFs, except an empty memo, which gets none. Inside
  // CDATA, ]]> is split across two sections and CR is written outside as a reference. Attributes
  // turn CR, LF and tab into references because attribute normalisation would make them spaces.
  struct Case {
    const char* label;
    TFieldType type;
    bool attribute;
    std::string value;
    std::string written;  // the column's part of the record
  } cases[] = {
      {"markup", ftString, false, "x<y", "    <V>x&lt;y</V>\r\n"},
      {"each special once", ftString, false, "&<>'\"&amp;", "    <V>&amp;&lt;&gt;&apos;&quot;&amp;amp;</V>\r\n"},
      {"CR kept through parsing", ftString, false, "a\r\nb\tc", "    <V>a&#13;\nb\tc</V>\r\n"},
      {"memo in CDATA", ftMemo, false, "a<b", "    <V>\r\n<![CDATA[\r\na<b\r\n]]>\r\n    </V>\r\n"},
      {"empty memo", ftWideMemo, false, "", "    <V></V>\r\n"},
      {"CDATA end split", ftMemo, false, "x]]>y]]]>", "<![CDATA[\r\nx]]]]><![CDATA[>y]]]]]><![CDATA[>\r\n]]>"},
      {"CR inside CDATA", ftMemo, false, "a\r\nb", "<![CDATA[\r\na]]>&#13;<![CDATA[\nb\r\n]]>"},
      {"attribute line breaks", ftString, true, "a\r\n\tb<\"", "V=\"a&#13;&#10;&#9;b&lt;&quot;\" "},
      {"memo attribute escaped", ftMemo, true, "a<b", "V=\"a&lt;b\" "},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string file =
        Export(dir, "T", c.attribute ? "Attribute" : "Child Element", {{"V", c.type}}, {{c.value}});
    const std::string text = ReadFileBytes(file);
    EXPECT_NE(text.find(c.written), std::string::npos) << c.label << "\n" << text;
    // xmllint is optional, and without it only the text check runs.
    if (HaveProgram("xmllint")) {
      EXPECT_EQ(XmlLint(file), 0) << c.label;
    }
  }
}

TEST(XmlWriter, DeclarationNamesTheEncodingWritten) {
  struct Case {
    const char* encoding;
    const char* declared;
    std::string bom;
  } cases[] = {{"ANSI", "ISO-8859-1", ""},
               {"UTF-8", "UTF-8", ""},
               {"UTF-8 + BOM", "UTF-8", "\xEF\xBB\xBF"},
               {"Unicode", "UTF-16", "\xFF\xFE"},
               {"Unicode Big Endian", "UTF-16", "\xFE\xFF"}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string bytes = ReadFileBytes(Export(dir, "T", "", {{"V", ftString}}, {}, c.encoding));
    // The declaration itself is in the file's encoding, so the expected head is encoded the same
    // way. Encode also adds the BOM, so the head is compared from the first byte. ANSI is declared
    // as ISO-8859-1.
    const std::string head = Encode(std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?>\r\n", c.encoding);
    EXPECT_EQ(bytes.substr(0, c.bom.size()), c.bom) << c.encoding;
    EXPECT_EQ(bytes.substr(0, head.size()), head) << c.encoding;
  }
}

TEST(XmlWriter, AnsiWritesCharactersOutsideIsoLatin1AsReferences) {
  // Declared ISO-8859-1 while the code page is Windows-1252: the euro sign
  // (0x80 in Windows-1252) must not be written as a byte a reader would take
  // for a control character.
  TempDir dir;
  const std::string text = ReadFileBytes(Export(dir, "T", "", {{"V", ftString}}, {{kWorldText}}, "ANSI"));
  // Characters outside ISO-8859-1 become hexadecimal references, and the character beyond the BMP
  // becomes a single reference. The e-diaeresis stays as the single byte EB.
  EXPECT_NE(text.find("<V>Zo\xEB &#x20AC; 5 &#x540D;&#x524D; &#x1F600; &#x201C;q&#x201D;</V>"), std::string::npos)
      << text;
}

// Values no format takes as they are, and what a parser must read back.
struct HardValue {
  std::string value;
  std::string readBack;
};

// Pairs each hard value with what a parser must read back. XML 1.0 allows only tab, LF and CR
// among the C0 controls, so the others are expected as control pictures, while DEL and the C1
// control are allowed and come back unchanged. Invalid UTF-8 comes back as U+FFFD: a stray byte
// gives one, the three-byte lone surrogate gives three, and the three-byte non-character gives
// one. Markup-like text comes back literally.
std::vector<HardValue> HardValues() {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) {
    if (c == '\t' || c == '\n' || c == '\r')
      controls += static_cast<char>(c);
    else
      controls += "\xE2\x90" + std::string(1, static_cast<char>(0x80 + c));  // U+2400 + c
  }
  controls += "\x7F\xC2\x85";
  return {
      {AllControls(), controls},
      {kWorldText, kWorldText},
      {"a\xFF" "b\xC3", "a" + kFFFD + "b" + kFFFD},
      {"lone \xED\xA0\x80 surrogate", "lone " + kFFFD + kFFFD + kFFFD + " surrogate"},
      {"non-character \xEF\xBF\xBE", "non-character " + kFFFD},
      {"<b>&amp;</b> 'q' \"d\" ]]> ]]", "<b>&amp;</b> 'q' \"d\" ]]> ]]"},
      {"", ""},
  };
}

TEST(XmlWriter, EveryEncodingAndFormParsesWithTheValuesIntact) {
  if (!HavePythonModules("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not installed";
  const bool lint = HaveProgram("xmllint");
  const auto hard = HardValues();
  TValueRows rows;
  // The same value goes into a wide string column and a wide memo column, so each input passes
  // through both the escaped-text path and the CDATA path.
  for (const HardValue& h : hard) rows.push_back({h.value, h.value});
  TempDir dir;
  for (const char* encoding : kEncodings) {
    for (const char* form : {"Child Element", "Attribute"}) {
      const bool attr = std::string(form) == "Attribute";
      const std::string file =
          Export(dir, "Notes", form, {{"Text", ftWideString}, {"Memo", ftWideMemo}}, rows, encoding,
                 std::string("out-") + (attr ? "a" : "c") + std::to_string(std::string(encoding).size()) + ".xml");
      SCOPED_TRACE(std::string(encoding) + " / " + form);
      if (lint) {
        std::string why;
        EXPECT_EQ(XmlLint(file, &why), 0) << why;
      }
      const auto values = ReadWithOracle(attr ? "xml-attr" : "xml-child", file);
      // The oracle lists the root with row -1, then, for each row, the record and each field with
      // a kind tag. The record name Note is derived from the table Notes.
      std::vector<TOracleValue> want = {{-1, "Notes", "root", ""}};
      for (size_t r = 0; r < hard.size(); ++r) {
        const int row = static_cast<int>(r);
        const std::string& v = hard[r].readBack;
        want.push_back({row, "Note", "record", ""});
        want.push_back({row, "Text", "s", v});
        // CDATA keeps its frame of line breaks around a non-empty value.
        want.push_back({row, "Memo", "s", attr || v.empty() ? v : "\n\n" + v + "\n\n    "});
      }
      EXPECT_EQ(values, want);
    }
  }
}

// Reverses the _xHHHH_ and _xHHHHHHHH_ escapes by writing each hex code back as UTF-8 with PutUtf8
// and copying the text between matches. For example, Order_x0020_Date becomes "Order Date". Only
// uppercase hex digits match.
std::string DecodeXmlName(const std::string& name) {
  static const std::regex code("_x([0-9A-F]{4}|[0-9A-F]{8})_");
  std::string out;
  auto it = std::sregex_iterator(name.begin(), name.end(), code);
  size_t last = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += name.substr(last, static_cast<size_t>(it->position()) - last);
    char buf[4];
    out.append(buf, PutUtf8(static_cast<uint32_t>(std::stoul((*it)[1], nullptr, 16)), buf));
    last = static_cast<size_t>(it->position() + it->length());
  }
  return out + name.substr(last);
}

TEST(XmlWriter, NamesThatAreNoXmlNamesAreMappedReversibly) {
  if (!HavePythonModules("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not installed";
  // Each name triggers a mapping case: a space, a colon, a leading digit, markup, quotes, xmlns,
  // non-ASCII letters, a tab, and a plain valid name. _x0041_ already looks like an escape, so the
  // writer must escape it as well, or decoding would give A.
  const std::vector<std::string> names = {"Order Date", "a:b",  "1st",      "<b>",       "say \"hi\"", "_x0041_",
                                          "DataSet",    "xmlns", "Zo\xC3\xAB", "\xE5\x90\x8D", "tab\there", "ok.name-1"};
  std::vector<TCol> cols;
  std::vector<std::string> row;
  for (const auto& n : names) {
    cols.push_back({n, ftString});
    row.push_back("v");
  }
  TempDir dir;
  // The name round trip must hold both in UTF-8 and in ANSI, where fewer characters can be written
  // directly.
  for (const char* encoding : {"UTF-8", "ANSI"}) {
    for (const char* form : {"Child Element", "Attribute"}) {
      SCOPED_TRACE(std::string(encoding) + " / " + form);
      const bool attr = std::string(form) == "Attribute";
      TXmlExportOptions options;
      options.RootName = "Data Set";  // not a name either
      options.RecordName = "";
      options.FieldNodeType = form;
      options.CreateWriter();
      options.ConfigWriter();
      const std::string file = dir.File(std::string("names-") + encoding + (attr ? "a" : "c") + ".xml");
      RunWriter(dynamic_cast<TXmlWriter&>(*options.Writer()), cols, {row}, file, encoding);
      if (HaveProgram("xmllint")) {
        EXPECT_EQ(XmlLint(file), 0);
      }
      const auto values = ReadWithOracle(attr ? "xml-attr" : "xml-child", file);
      // The oracle gives one root, one record, and one value for each column in column order, so
      // the i-th name is at index i + 2.
      ASSERT_EQ(values.size(), names.size() + 2);
      EXPECT_EQ(values[0].Name, "Data_x0020_Set");
      EXPECT_EQ(values[1].Name, "Record");  // no table name: the default
      for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(DecodeXmlName(values[i + 2].Name), names[i]) << values[i + 2].Name;
        EXPECT_EQ(values[i + 2].Text, "v");
      }
    }
  }
  // Checks XmlName directly with coverage set up for UTF-8. Zoë is kept as it is, the space gets
  // the four-digit escape, the character beyond the BMP gets the eight-digit form, and an empty
  // name becomes a single underscore.
  TCharCoverage all;
  all.Setup(TTextEncoding::Utf8, "");
  EXPECT_EQ(XmlName("Order Date", all), "Order_x0020_Date");
  EXPECT_EQ(XmlName("", all), "_");
  EXPECT_EQ(XmlName("Zo\xC3\xAB", all), "Zo\xC3\xAB");
  EXPECT_EQ(XmlName("\xF0\x9F\x98\x80", all), "_x0001F600_");
}

TEST(XmlWriter, RepeatedAttributeNamesStayDistinct) {
  TempDir dir;
  const std::string text =
      ReadFileBytes(Export(dir, "T", "Attribute", {{"A", ftString}, {"A", ftString}}, {{"1", "2"}}));
  // The second A is written as A_2 because XML does not allow one element to repeat an attribute
  // name.
  EXPECT_NE(text.find("<T A=\"1\" A_2=\"2\" />"), std::string::npos) << text;
}

TEST(XmlWriter, DefaultNamesFromTheTableName) {
  struct Case {
    const char* table;
    const char* root;
    const char* record;
  } cases[] = {{"Categories", "Categories", "category"}, {"Orders", "Orders", "Order"},
               {"ORDER", "ORDERS", "ORDER"},            {"Category", "Categoryies", "Category"},
               {"Person", "Persons", "Person"},         {"STATUS", "STATUS", "STATU"}};
  // Root and record names come only from SetTableName. These cases fix the exact derived forms,
  // including an added S in capitals after an all-capital table name.
  for (const Case& c : cases) {
    TXmlExportOptions o;
    o.SetTableName(c.table);
    EXPECT_EQ(o.RootName, c.root) << c.table;
    EXPECT_EQ(o.RecordName, c.record) << c.table;
  }
}

TEST(XmlWriter, WriterDefaultsAndRecordNameClearedAfterWork) {
  TempDir dir;
  TXmlWriter w;
  w.TableName = "Stock";
  RunWriter(w, {{"N", ftInteger}}, {{"1"}}, dir.File("a.xml"), "UTF-8");
  EXPECT_EQ(ReadFileBytes(dir.File("a.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n  <Stock>\r\n    <N>1</N>\r\n  </Stock>\r\n</DataSet>");
  // TableName supplies the record name for one run, and AfterWork clears it. A second run with an
  // empty TableName therefore falls back to Record instead of reusing Stock, and the root defaults
  // to DataSet.
  EXPECT_EQ(w.RecordName(), "");
  w.TableName = "";
  RunWriter(w, {{"N", ftInteger}}, {{"2"}}, dir.File("b.xml"), "UTF-8");
  EXPECT_NE(ReadFileBytes(dir.File("b.xml")).find("  <Record>\r\n"), std::string::npos);
}

TEST(XmlWriter, OptionsKeysRoundTrip) {
  TempDir dir;
  TXmlExportOptions a;
  a.RootName = "Root";
  a.RecordName = "Row";
  a.FieldNodeType = "Attribute";
  const std::string file = dir.File("s.uld");
  // SaveToFile writes the three keys under the given section, in this order, with CRLF line ends.
  // LoadFromFile reads them back, so Equals holds.
  a.SaveToFile(file, "Unload");
  const std::string text = ReadFileBytes(file);
  EXPECT_NE(text.find("RootName=Root\r\nRecordName=Row\r\nFieldNodeType=Attribute\r\n"), std::string::npos) << text;
  TXmlExportOptions b;
  b.LoadFromFile(file, "Unload");
  EXPECT_TRUE(a.Equals(b));
  TXmlExportOptions c;
  c.AssignFrom(b);
  EXPECT_EQ(c.FieldNodeType, "Attribute");
  EXPECT_EQ(c.GetDefaultExt(), "xml");
  // CheckChoices returns the first problem as a message and an empty string when all is set. The
  // steps below show the checking order: node type first, then root name, then record name.
  EXPECT_EQ(c.CheckChoices(), "");
  c.RecordName = "";
  EXPECT_EQ(c.CheckChoices(), "Input Record Name");
  c.RootName = "";
  EXPECT_EQ(c.CheckChoices(), "Input Root Name");
  c.FieldNodeType = "Element";
  EXPECT_EQ(c.CheckChoices(), "Can not set Node Type to \"Element\".");
  c.FieldNodeType = "";
  EXPECT_EQ(c.CheckChoices(), "Choice Node Type");
}

// A many-into-one set: one root holds every item's records, each item with
// its own columns, under the record name fixed when the file was opened.
TEST(XmlWriter, SetItemsShareOneDocument) {
  TempDir dir;
  TXmlWriter w;
  w.SetRootName("Sales");
  // The root name is set on the writer itself. Sales2023, the first item's table, names every
  // record, including item two's record, which adds a Note child after ID.
  RunTwoSetItems(w, dir.File("set.xml"));
  EXPECT_EQ(ReadFileBytes(dir.File("set.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Sales>\r\n  <Sales2023>\r\n    <ID>1</ID>\r\n  </Sales2023>\r\n"
            "  <Sales2023>\r\n    <ID>2</ID>\r\n    <Note>n</Note>\r\n  </Sales2023>\r\n</Sales>");
}

}  // namespace
}  // namespace rowspill
