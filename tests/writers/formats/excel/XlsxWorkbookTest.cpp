// The XLSX workbook layer judged by independent readers: what it writes is
// read back by openpyxl, xlrd and LibreOffice; what it edits keeps every
// other part of the package byte for byte and still opens with its
// formulas, styles and chart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/WorkbookOracle.h"
#include "writers/formats/excel/Workbook.h"

namespace rowspill {
namespace {

using test::CompareSheet;
using test::FindSheet;
using test::OracleMissing;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Writes rows given in the oracle's cell forms ("s:" text, "n:" number,
// "" nothing) into the current sheet.
void WriteRows(TWorkbook& book, const Rows& rows) {
  // A "" cell writes nothing but still uses up its column index, so later cells keep their
  // columns. Numbers go through strtod, so "n:1e+20" writes 1e20.
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string& cell = row[c];
      if (cell.rfind("s:", 0) == 0) book.WriteText(static_cast<int>(c), cell.substr(2));
      if (cell.rfind("n:", 0) == 0) book.WriteNumber(static_cast<int>(c), std::strtod(cell.c_str() + 2, nullptr));
    }
    // EndRow closes every row, including one with no cells, so row positions match the input.
    book.EndRow();
  }
}

// Text that XML cannot carry as it is, or that readers would fold, must
// come back exactly.
struct TTextCase {
  // Written is what goes in; ReadBack is what every reader must return.
  const char* Written;
  const char* ReadBack;
};
// The cases cover a leading-zero number kept as text, spaces at both ends, XML's special
// characters, every line-ending form, a tab, and UTF-8 characters up to four bytes long. They also
// cover a byte that is not valid UTF-8, which comes back as ReadBack shows, and text that looks
// like a formula but must stay text.
const TTextCase kTexts[] = {
    {"plain", "plain"},
    {"007", "007"},
    {"  spaces around  ", "  spaces around  "},
    {"a<b>&c\"'d", "a<b>&c\"'d"},
    {"line1\r\nline2\nline3\r", "line1\r\nline2\nline3\r"},
    {"tab\there", "tab\there"},
    {"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
    {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    {"=1+1", "=1+1"},
};
// Characters XML 1.0 can not hold travel as _xHHHH_, which Excel and
// LibreOffice decode; openpyxl shows the escaped form.
struct TEscapedCase {
  // Written is what goes in. Decoded is what Excel and LibreOffice show, and Raw is what openpyxl
  // shows.
  const char* Written;
  const char* Decoded;
  const char* Raw;
};
// Text that already looks like an escape has its leading underscore escaped, so it decodes back to
// itself.
const TEscapedCase kEscaped[] = {
    {"bell\x07", "bell\x07", "bell_x0007_"},
    {"_x0041_ stays", "_x0041_ stays", "_x005F_x0041_ stays"},
    {"nonchar \xEF\xBF\xBE", "nonchar \xEF\xBF\xBE", "nonchar _xFFFE_"},
};

// This is the header row of the Data sheet in the first test.
Rows Header() { return {{"s:Name", "s:Amount", "s:Note"}}; }

TEST(XlsxWorkbook, NewWorkbookReadsBackInEveryReader) {
  SKIP_WITHOUT("openpyxl");
  TempDir dir;
  std::string path = dir.File("new.xlsx");
  Rows data = Header();
  // The numbers include the largest finite double and the smallest subnormal, so values at both
  // ends of the range must come back exactly.
  const char* numbers[] = {"12.5", "-3", "0", "1e+20", "0.1", "123456789012345", "1.7976931348623157e+308",
                           "5e-324", "-0.000123"};
  size_t i = 0;
  for (const TTextCase& t : kTexts) {
    std::string n = numbers[i++ % std::size(numbers)];
    // i has already advanced here, so rows 3, 6 and 9 leave the Note cell empty.
    data.push_back({std::string("s:") + t.Written, "n:" + n, i % 3 == 0 ? "" : "s:x"});
  }
  Rows escaped;
  for (const TEscapedCase& t : kEscaped) escaped.push_back({std::string("s:") + t.Written});
  {
    // The book is scoped so that it is destroyed after Save and before any reader opens the file.
    auto book = OpenXlsxWorkbook("", path);
    book->BeginNewSheet("Data", "");
    WriteRows(*book, data);
    book->EndSheet();
    // Data_2 is inserted before Data, so Sheets() lists it first even though it was begun second.
    book->BeginNewSheet("Data_2", "Data");
    WriteRows(*book, escaped);
    book->EndSheet();
    auto sheets = book->Sheets();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Name, "Data_2");
    // UsedRows counts the rows ended on each sheet.
    EXPECT_EQ(sheets[0].UsedRows, static_cast<int64_t>(escaped.size()));
    EXPECT_EQ(sheets[1].Name, "Data");
    EXPECT_EQ(sheets[1].UsedRows, static_cast<int64_t>(data.size()));
    book->Save();
  }
  Rows expectData = data;
  // Only the Name column may differ from what was written; every other cell must come back as
  // given.
  for (size_t r = 1; r < expectData.size(); ++r) expectData[r][0] = std::string("s:") + kTexts[r - 1].ReadBack;
  Rows decoded, raw;
  for (const TEscapedCase& t : kEscaped) {
    decoded.push_back({std::string("s:") + t.Decoded});
    raw.push_back({std::string("s:") + t.Raw});
  }

  test::TOracleBook opx = test::ReadWithOpenpyxl(path);
  ASSERT_EQ(opx.size(), 2u);
  EXPECT_EQ(opx[0].Name, "Data_2");
  EXPECT_EQ(opx[1].Name, "Data");
  EXPECT_EQ(CompareSheet(expectData, opx[1]), "");
  // openpyxl shows the escape forms, so Data_2 is compared against Raw.
  EXPECT_EQ(CompareSheet(raw, opx[0]), "");

  // xlrd is optional and is checked on Data only.
  if (OracleMissing("xlrd").empty()) {
    test::TOracleBook xl = test::ReadWithXlrd(path);
    ASSERT_EQ(xl.size(), 2u);
    EXPECT_EQ(xl[1].Name, "Data");
    EXPECT_EQ(CompareSheet(expectData, xl[1]), "");
  }
  if (OracleMissing("libreoffice").empty()) {
    test::TOracleBook lo = test::ReadWithLibreOffice(path);
    ASSERT_NE(FindSheet(lo, "Data"), nullptr);
    ASSERT_NE(FindSheet(lo, "Data_2"), nullptr);
    EXPECT_EQ(CompareSheet(expectData, *FindSheet(lo, "Data")), "");
    // LibreOffice decodes the escapes, so Data_2 must match Decoded.
    EXPECT_EQ(CompareSheet(decoded, *FindSheet(lo, "Data_2")), "");
  }
}

// A workbook as another program makes it: formulas, styles, shared
// strings, a chart, defined names, a hidden sheet.
const char* const kMakeFixture = R"PY(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
calc = wb.active
calc.title = 'Calc'
for i in range(1, 4):
    calc.cell(row=i, column=1, value=i * 10)
calc['A4'] = '=SUM(A1:A3)'
calc['B1'] = 'styled'
calc['B1'].font = Font(bold=True, color='FF0000')
calc['B1'].fill = PatternFill('solid', fgColor='FFFF00')
chart = BarChart()
chart.add_data(Reference(calc, min_col=1, min_row=1, max_row=3))
calc.add_chart(chart, 'D2')
data = wb.create_sheet('Data')
data.append(['Name', 'Amount'])
data.append(['first', 1])
data.append(['second', 2])
notes = wb.create_sheet('Notes')
notes['A1'] = 'kept note'
hidden = wb.create_sheet('Hidden')
hidden['A1'] = 'secret'
hidden.sheet_state = 'hidden'
wb.defined_names.append(DefinedName('Total', attr_text='Calc!$A$4'))
wb.defined_names.append(DefinedName('NotesArea', localSheetId=2, attr_text='Notes!$A$1'))
wb.active = 2
wb.save(sys.argv[1])
)PY";

// For each part of `before` that `after` still holds: "same" when its
// compressed bytes are identical, else "changed". Parts gone: "gone".
const char* const kCompareParts = R"PY(
import sys, zipfile, struct
def raw(path):
    out = {}
    with zipfile.ZipFile(path) as z, open(path, 'rb') as f:
        for info in z.infolist():
            f.seek(info.header_offset)
            head = f.read(30)
            n, m = struct.unpack('<HH', head[26:30])
            f.seek(info.header_offset + 30 + n + m)
            out[info.filename] = (info.compress_type, info.CRC, f.read(info.compress_size))
    return out
a = raw(sys.argv[1]); b = raw(sys.argv[2])
for name in sorted(a):
    print(name + '\t' + ('gone' if name not in b else 'same' if a[name] == b[name] else 'changed'))
for name in sorted(b):
    if name not in a:
        print(name + '\tnew')
)PY";

std::map<std::string, std::string> CompareParts(const std::string& before, const std::string& after) {
  std::map<std::string, std::string> out;
  // For each zip entry, the script reads the local header at header_offset, skips the fixed 30
  // bytes plus the name and extra-field lengths stored at bytes 26-29, and compares compression
  // method, CRC and compressed bytes. "same" therefore means the part was copied without being
  // recompressed.
  std::string text = test::RunPython(kCompareParts, {before, after});
  size_t pos = 0;
  // Each output line is "part<TAB>state". A last line without a newline is still read, and lines
  // without a tab are skipped.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    size_t tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

// What the edit may change; everything else must stay byte for byte.
bool EditablePart(const std::string& name) {
  // Only the Replace test allows these parts to change. The append test demands that even these
  // stay identical.
  return name == "[Content_Types].xml" || name == "xl/workbook.xml" || name == "xl/_rels/workbook.xml.rels" ||
         name == "docProps/app.xml";
}

const char* const kInspect = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print('sheets', '|'.join(ws.title for ws in wb.worksheets))
print('states', '|'.join(ws.sheet_state for ws in wb.worksheets))
calc = wb['Calc']
print('formula', calc['A4'].value)
print('bold', calc['B1'].font.b)
print('charts', len(calc._charts))
for dn in wb.defined_names.definedName:
    print('name', dn.name, dn.localSheetId, dn.attr_text)
)PY";

class XlsxEdit : public ::testing::Test {
 protected:
  // Each test builds the fixture with openpyxl and writes its edit to edited_, so original_ stays
  // as the baseline for part comparison.
  void SetUp() override {
    std::string why = OracleMissing("openpyxl");
    if (!why.empty()) GTEST_SKIP() << why;
    original_ = dir_.File("made-by-openpyxl.xlsx");
    test::RunPython(kMakeFixture, {original_});
    edited_ = dir_.File("edited.xlsx");
  }
  // Prints the sheet names, visibility states, the Calc formula, the bold flag, the chart count,
  // and every defined name with its sheet index ("None" when global).
  std::string Inspect() { return test::RunPython(kInspect, {edited_}); }
  // LibreOffice opens the edit and computes the untouched formula.
  void ExpectLibreOfficeKeepsCalc() {
    if (!OracleMissing("libreoffice").empty()) return;
    test::TOracleBook lo = test::ReadWithLibreOffice(edited_);
    const test::TOracleSheet* calc = FindSheet(lo, "Calc");
    ASSERT_NE(calc, nullptr);
    // A4 must read 60, the sum of 10, 20 and 30, which LibreOffice computes from the kept formula.
    EXPECT_EQ(CompareSheet({{"n:10", "s:styled"}, {"n:20"}, {"n:30"}, {"n:60"}}, *calc), "");
  }
  TempDir dir_;
  std::string original_, edited_;
};

TEST_F(XlsxEdit, AppendContinuesBelowLastRowAndKeepsEveryOtherPart) {
  {
    auto book = OpenXlsxWorkbook(original_, edited_);
    auto sheets = book->Sheets();
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[1].Name, "Data");
    EXPECT_EQ(sheets[1].UsedRows, 3);
    // BeginAppendSheet returns the number of rows already used, 3 here: the header plus two
    // records.
    EXPECT_EQ(book->BeginAppendSheet("data"), 3);  // names match in any case
    WriteRows(*book, {{"s:third", "n:3"}, {"s:fourth", "n:4.25"}});
    book->EndSheet();
    book->Save();
  }
  for (const auto& [part, state] : CompareParts(original_, edited_)) {
    if (part == "xl/worksheets/sheet2.xml") {
      // This is the part the Data sheet is stored in; every other part, the workbook-level ones
      // included, must be byte-identical.
      EXPECT_EQ(state, "changed");
    } else {
      EXPECT_EQ(state, "same") << part;
    }
  }
  test::TOracleBook opx = test::ReadWithOpenpyxl(edited_);
  EXPECT_EQ(CompareSheet({{"s:Name", "s:Amount"}, {"s:first", "n:1"}, {"s:second", "n:2"}, {"s:third", "n:3"},
                          {"s:fourth", "n:4.25"}},
                         *FindSheet(opx, "Data")),
            "");
  std::string facts = Inspect();
  EXPECT_NE(facts.find("formula =SUM(A1:A3)"), std::string::npos) << facts;
  EXPECT_NE(facts.find("bold True"), std::string::npos) << facts;
  EXPECT_NE(facts.find("charts 1"), std::string::npos) << facts;
  ExpectLibreOfficeKeepsCalc();
  // A second run appends below the first one's rows.
  std::string again = dir_.File("again.xlsx");
  {
    auto book = OpenXlsxWorkbook(edited_, again);
    // After two appended rows the count is 5, so the new row goes below them.
    EXPECT_EQ(book->BeginAppendSheet("Data"), 5);
    WriteRows(*book, {{"s:fifth"}});
    book->EndSheet();
    book->Save();
  }
  EXPECT_EQ(FindSheet(test::ReadWithOpenpyxl(again), "Data")->Rows.back(), std::vector<std::string>{"s:fifth"});
}

TEST_F(XlsxEdit, ReplaceKeepsPositionAndOtherSheets) {
  {
    auto book = OpenXlsxWorkbook(original_, edited_);
    // Replace drops Data's rows and writes new ones while keeping the sheet's place in the order.
    book->BeginReplaceSheet("Data");
    WriteRows(*book, {{"s:Only"}, {"n:42"}});
    book->EndSheet();
    book->Save();
  }
  for (const auto& [part, state] : CompareParts(original_, edited_)) {
    // Workbook-level parts may be rewritten. Every other sheet, the chart, the styles and the
    // shared strings must stay identical.
    if (!EditablePart(part) && part != "xl/worksheets/sheet2.xml") {
      EXPECT_EQ(state, "same") << part;
    }
  }
  std::string facts = Inspect();
  EXPECT_NE(facts.find("sheets Calc|Data|Notes|Hidden"), std::string::npos) << facts;
  EXPECT_NE(facts.find("states visible|visible|visible|hidden"), std::string::npos) << facts;
  // NotesArea keeps local sheet index 2 because Data kept its position.
  EXPECT_NE(facts.find("name NotesArea 2 Notes!$A$1"), std::string::npos) << facts;
  EXPECT_EQ(CompareSheet({{"s:Only"}, {"n:42"}}, *FindSheet(test::ReadWithOpenpyxl(edited_), "Data")), "");
  ExpectLibreOfficeKeepsCalc();
}

TEST_F(XlsxEdit, NewAndDeletedSheetsMoveSheetLocalNames) {
  {
    auto book = OpenXlsxWorkbook(original_, edited_);
    // Extra goes before Data at index 1, pushing Data to 2 and Notes to 3. Hidden comes after
    // Notes, so deleting it does not move Notes back.
    book->BeginNewSheet("Extra", "Data");
    WriteRows(*book, {{"s:new"}});
    book->EndSheet();
    book->DeleteSheet("Hidden");
    // Within the same book, a deleted sheet can no longer be opened for appending.
    EXPECT_THROW(book->BeginAppendSheet("Hidden"), EWorkbookError);
    book->Save();
  }
  auto parts = CompareParts(original_, edited_);
  // Hidden's part is gone, while sheet1 and sheet3 must be copied exactly.
  EXPECT_EQ(parts["xl/worksheets/sheet4.xml"], "gone");
  EXPECT_EQ(parts["xl/worksheets/sheet1.xml"], "same");
  EXPECT_EQ(parts["xl/worksheets/sheet3.xml"], "same");
  std::string facts = Inspect();
  EXPECT_NE(facts.find("sheets Calc|Extra|Data|Notes\n"), std::string::npos) << facts;
  // "NotesArea" belonged to the third sheet and now to the fourth.
  EXPECT_NE(facts.find("name NotesArea 3 Notes!$A$1"), std::string::npos) << facts;
  // Total has no sheet index, so it is global and is left as it was.
  EXPECT_NE(facts.find("name Total None Calc!$A$4"), std::string::npos) << facts;
  ExpectLibreOfficeKeepsCalc();
}

// The document properties list the worksheets by name; an edit keeps the
// list true.
TEST(XlsxWorkbook, EditKeepsTheDocumentPropertiesSheetList) {
  SKIP_WITHOUT("openpyxl");
  TempDir dir;
  std::string first = dir.File("first.xlsx"), second = dir.File("second.xlsx");
  {
    auto book = OpenXlsxWorkbook("", first);
    for (const char* name : {"A", "B"}) {
      book->BeginNewSheet(name, "");
      book->EndSheet();
    }
    book->Save();
  }
  {
    // Adding C before B and deleting A gives C, B. app.xml must then show a count of 2 and the
    // names in that order.
    auto book = OpenXlsxWorkbook(first, second);
    book->BeginNewSheet("C", "B");
    book->EndSheet();
    book->DeleteSheet("A");
    book->Save();
  }
  const char* app = R"PY(
import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read('docProps/app.xml').decode())
)PY";
  std::string xml = test::RunPython(app, {second});
  EXPECT_NE(xml.find("<vt:i4>2</vt:i4>"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<vt:vector size="2" baseType="lpstr"><vt:lpstr>C</vt:lpstr><vt:lpstr>B</vt:lpstr></vt:vector>)"),
            std::string::npos)
      << xml;
}

// Files that are not workbooks an edit can use: each gives a message that
// says what is wrong, never a crash or a half-read workbook.
TEST(XlsxWorkbook, RefusesFilesThatAreNotWorkbooksWithClearMessages) {
  TempDir dir;
  std::string good = dir.File("good.xlsx");
  {
    auto book = OpenXlsxWorkbook("", good);
    book->BeginNewSheet("Data", "");
    for (int r = 0; r < 2000; ++r) {
      book->WriteText(0, "row " + std::to_string(r));
      book->EndRow();
    }
    book->EndSheet();
    book->Save();
  }
  // The truncated case takes half of this 2,000-row workbook's bytes.
  std::string goodBytes = test::ReadFileBytes(good);
  // An 8-byte signature padded to 512 bytes. The test expects it alone to read as an Excel 97-2003
  // workbook, and followed by the stream name below to read as password-protected.
  std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
  std::string encName;
  // Following each character with a zero byte writes the name in two-byte UTF-16LE form.
  for (char c : std::string("EncryptedPackage")) encName += std::string(1, c) + '\0';
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"text.xlsx", "Name,Amount\r\nA,1\r\n", "is not an Excel 2007 workbook (it is not a zip package)"},
      {"empty.xlsx", "", "is empty or too short"},
      {"truncated.xlsx", goodBytes.substr(0, goodBytes.size() / 2), "is damaged or truncated"},
      {"encrypted.xlsx", ole + encName + std::string(100, '\0'), "is password-protected"},
      {"old.xlsx", ole, "is an Excel 97-2003 workbook"},
  };
  // Each bad file must raise EWorkbookError with a message that names both the file's path and
  // what is wrong with it.
  for (const TCase& c : cases) {
    std::string path = dir.File(c.Name);
    test::WriteFileBytes(path, c.Bytes);
    try {
      OpenXlsxWorkbook(path, dir.File("out.xlsx"));
      ADD_FAILURE() << c.Name << " was accepted";
    } catch (const EWorkbookError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find(c.Message), std::string::npos) << c.Name << ": " << msg;
      EXPECT_NE(msg.find(path), std::string::npos) << c.Name << ": " << msg;
    }
  }
  // A zip that is some other document.
  if (OracleMissing("openpyxl").empty()) {
    std::string other = dir.File("other.xlsx");
    // A zip holding only readme.txt passes the zip check but has no workbook parts.
    test::RunPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('readme.txt', 'hi')\nz.close()\n",
                    {other});
    EXPECT_THROW(OpenXlsxWorkbook(other, dir.File("out.xlsx")), EWorkbookError);
  }
}

TEST(XlsxWorkbook, SheetNamesExcelRefusesAreRefused) {
  TempDir dir;
  auto book = OpenXlsxWorkbook("", dir.File("names.xlsx"));
  book->BeginNewSheet("Data", "");
  book->EndSheet();
  // The refused names cover Excel's forbidden characters, an empty name, a name starting and
  // ending with an apostrophe, the reserved "History", a case-only duplicate of Data, and 32
  // characters.
  const char* refused[] = {"a[b", "a]b", "a:b", "a*b", "a?b", "a/b", "a\\b", "", "'quoted'", "History",
                           "DATA",  // another sheet has it, in other case
                           "1234567890123456789012345678901x"};
  for (const char* name : refused) EXPECT_THROW(book->BeginNewSheet(name, ""), EWorkbookError) << name;
  // 31 UTF-16 units are fine, even when some characters take two.
  std::string emoji31 = "\xF0\x9F\x98\x80" + std::string(29, 'x');
  // The emoji takes two UTF-16 units, so with 29 x's the name is exactly 31 units long.
  EXPECT_NO_THROW({
    book->BeginNewSheet(emoji31, "");
    book->EndSheet();
  });
  // With 30 x's the name is 32 units and is refused.
  EXPECT_THROW(book->BeginNewSheet("\xF0\x9F\x98\x80" + std::string(30, 'x'), ""), EWorkbookError);
  // The comparison folds case beyond ASCII, so names that differ only in the case of a non-ASCII
  // letter count as the same.
  EXPECT_TRUE(SameSheetName("\xC3\x84rger", "\xC3\xA4RGER"));  // Ärger / äRGER
}

TEST(XlsxWorkbook, WriteErrorsSurfaceWithTheSystemReason) {
  // /dev/full accepts the open and fails every write with ENOSPC.
  auto book = OpenXlsxWorkbook("", "/dev/full");
  book->BeginNewSheet("Data", "");
  try {
    // The error may surface from any write call, from EndSheet or from Save, so all of them sit
    // inside the try.
    for (int r = 0; r < 200000; ++r) {
      for (int c = 0; c < 5; ++c) book->WriteText(c, "value " + std::to_string(r * 7 + c));
      book->EndRow();
    }
    book->EndSheet();
    book->Save();
    FAIL() << "writing to a full disk succeeded";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
}

TEST(XlsxWorkbook, SheetStopsAtItsRowLimit) {
  TempDir dir;
  auto book = OpenXlsxWorkbook("", dir.File("full.xlsx"));
  book->BeginNewSheet("Data", "");
  // MaxRows rows fill the sheet, and with no header written every row is data.
  for (int64_t r = 0; r < book->MaxRows(); ++r) {
    book->WriteNumber(0, static_cast<double>(r));
    book->EndRow();
  }
  // One more write past the limit throws instead of starting a new sheet; EndSheet and Save still
  // work afterwards.
  EXPECT_THROW(book->WriteNumber(0, 1), EWorkbookError);
  book->EndSheet();
  book->Save();
  // An .xlsx sheet's limit is 1,048,576 rows.
  EXPECT_EQ(book->Sheets()[0].UsedRows, 1048576);
}

}  // namespace
}  // namespace rowspill
