// The XLSX side of the workbook layer (see Workbook.h).
//
// A new workbook is written as a stream: each sheet's XML goes through
// deflate straight into the output file as rows arrive, and the small parts
// that describe the workbook follow at Save. A new workbook starts from a
// template package with no sheet, so new and edited workbooks take the same
// path. An edit copies every part it does not change byte for byte
// (compressed bytes included) and rewrites only the workbook part, its
// relationships, [Content_Types].xml and docProps/app.xml, plus the sheet
// it writes.
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/StrUtils.h"
#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/ExpatApi.h"
#include "writers/formats/excel/XlsxPackage.h"
#include "writers/formats/excel/XlsxSheetWriter.h"
#include "writers/formats/excel/XmlDom.h"
#include "writers/formats/excel/ZipWriter.h"

namespace rowspill {

namespace {

// These limits are returned by MaxRows/MaxColumns and passed to every sheet writer.
constexpr int64_t kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// Transitional and Strict namespaces. LoadExisting switches to the Strict pair when the workbook
// root is in the Strict main namespace, so that new sheets and relationships match it.
const std::string kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kNsMainStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
const std::string kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kNsRelStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
const std::string kCtWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// "MAIN" is a placeholder that LoadTemplate replaces with the main-part content type chosen from
// the output name.
const char* const kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="MAIN"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(</Types>)";

const char* const kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(</Relationships>)";

// The workbook starts with no sheet; BeginNewSheet adds <sheet> elements to <sheets/>, just as it
// does for an edited workbook.
const char* const kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView/></bookViews><sheets/></workbook>)";

const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// The Worksheets group starts at count 0 with an empty title list. That group matches the empty
// originalWorksheetNames_ of a new workbook, so at Save FixAppProperties replaces it with the
// names of the sheets written.
const char* const kApp =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Rowspill</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>)"
    R"(<HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>)"
    R"(<vt:variant><vt:i4>0</vt:i4></vt:variant></vt:vector></HeadingPairs>)"
    R"(<TitlesOfParts><vt:vector size="0" baseType="lpstr"/></TitlesOfParts>)"
    R"(</Properties>)";

// The created and modified stamps are both the current UTC time, written in W3CDTF form with a
// trailing Z.
std::string CoreProperties() {
  char stamp[32];
  time_t now = time(nullptr);
  struct tm tm {};
  gmtime_r(&now, &tm);
  strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\r\n" +
         R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
         R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
         R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
         R"(<dc:creator>Rowspill</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">)" +
         stamp + R"(</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">)" + stamp +
         R"(</dcterms:modified></cp:coreProperties>)";
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "xl/workbook.xml" -> "xl/".
std::string FolderOf(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(const std::string& part) {
  size_t slash = part.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

// A relationship target as a part name (no leading "/", "." and ".."
// resolved against the folder of the part that owns the relationship).
std::string ResolveTarget(const std::string& sourcePart, const std::string& target) {
  // An absolute target loses its leading slash, and a relative one is joined to the owner's
  // folder. For example, owner "xl/workbook.xml" with target "../docProps/app.xml" gives the
  // pieces xl, .., docProps, app.xml, which resolve to "docProps/app.xml". A ".." above the root
  // is dropped.
  std::string path = !target.empty() && target.front() == '/' ? target.substr(1) : FolderOf(sourcePart) + target;
  std::vector<std::string> parts;
  size_t start = 0;
  // start <= size makes the loop read the piece after the last slash; empty pieces from "//" or a
  // trailing slash are skipped.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string piece = path.substr(start, slash - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = slash + 1;
  }
  return JoinList(parts, "/");
}

struct TRelationship {
  TXmlNode* Node;
  std::string Id, Type, Target;  // Target resolved to a part name
  bool External;
};

// Missing attributes become empty strings, and external targets are kept exactly as written, not
// resolved.
std::vector<TRelationship> Relationships(const TXmlDocument& doc, const std::string& sourcePart) {
  std::vector<TRelationship> out;
  for (TXmlNode* r : doc.Root->Elements("Relationship")) {
    const std::string* id = r->Attr("Id");
    const std::string* type = r->Attr("Type");
    const std::string* target = r->Attr("Target");
    const std::string* mode = r->Attr("TargetMode");
    bool external = mode && *mode == "External";
    out.push_back({r, id ? *id : "", type ? *type : "",
                   target ? (external ? *target : ResolveTarget(sourcePart, *target)) : "", external});
  }
  return out;
}

// The prefix the document binds to one of the given namespaces, or nullopt.
std::optional<std::string> PrefixFor(const TXmlNode& root, const std::string& ns1, const std::string& ns2) {
  // Only the root's own declarations are searched. An empty result means the namespace is the
  // default one, and nullopt means the root does not declare it.
  for (const auto& [k, v] : root.Attrs) {
    if (v != ns1 && v != ns2) continue;
    if (k == "xmlns") return std::string();
    if (k.rfind("xmlns:", 0) == 0) return k.substr(6);
  }
  return std::nullopt;
}

// The namespace an element's prefix stands for, from the declarations of
// the root element (where package parts declare theirs).
std::string NamespaceOf(const TXmlNode& root, const std::string& prefix) {
  const std::string* v = root.Attr(prefix.empty() ? "xmlns" : "xmlns:" + prefix);
  return v ? *v : std::string();
}

// def is returned for a missing attribute and for one that is not an integer.
int64_t ToInt(const std::string* s, int64_t def) {
  if (!s) return def;
  auto v = TryStrToInt64(*s);
  return v ? *v : def;
}

// ---- Reading a worksheet part as a stream -------------------------------

// Scan of one worksheet part: where rows end and where new rows can go.
// Offsets are byte positions in the uncompressed part.
struct TSheetScanResult {
  int64_t UsedRows = 0;      // last row holding a cell + 1
  uint64_t CopyEnd = 0;      // end of the last row holding a cell (or of <sheetData>)
  uint64_t TailStart = 0;    // "</sheetData>", or what follows "<sheetData/>"
  bool SelfClosing = false;  // the sheet has "<sheetData/>"
  bool HasData = false;      // a <sheetData> element was seen
  uint64_t DimStart = 0, DimEnd = 0;  // the <dimension> element (both 0: none)
  std::string DataName;      // "sheetData" as written, with its prefix
  std::string RowNamespace;  // set when new rows must declare their namespace
};

// Depth counts the open elements: 0 outside the root, 1 inside <worksheet>, 2 inside <sheetData>,
// 3 inside a <row>. Row starts at -1, so a first row without r is row 0.
struct TScanState {
  TSheetScanResult* Out;
  XML_Parser Parser;
  int Depth = 0;
  bool InData = false;
  int64_t Row = -1;
  bool RowHasCell = false;
  uint64_t DataTagStart = 0, DataTagEnd = 0;  // the <sheetData> start tag
  bool BadEncoding = false;
  std::string Error;
};

}  // namespace

namespace {

// The parser is created without namespace processing, so names arrive as written; this strips any
// prefix.
std::string_view Local(const XML_Char* name) {
  std::string_view n = name;
  size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Byte offsets in the uncompressed part for the event being handled: Pos is where the event starts
// and PosEnd is just past it, so for a start tag the two span the whole tag.
uint64_t Pos(XML_Parser p) { return static_cast<uint64_t>(Expat().XML_GetCurrentByteIndex(p)); }
uint64_t PosEnd(XML_Parser p) { return Pos(p) + static_cast<uint64_t>(Expat().XML_GetCurrentByteCount(p)); }

void XMLCALL ScanStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* st = static_cast<TScanState*>(data);
  TSheetScanResult& r = *st->Out;
  std::string_view local = Local(name);
  // Only a prefixed root sets RowNamespace, to the namespace bound to that prefix; with an
  // unprefixed root it stays empty, and new rows carry no declaration.
  if (st->Depth == 0) {
    std::string_view qname = name;
    size_t colon = qname.find(':');
    std::string prefix = colon == std::string_view::npos ? "" : std::string(qname.substr(0, colon));
    for (int i = 0; atts[i]; i += 2) {
      std::string key = atts[i];
      if ((prefix.empty() && key == "xmlns") || (!prefix.empty() && key == "xmlns:" + prefix))
        r.RowNamespace = prefix.empty() ? "" : atts[i + 1];
    }
  } else if (st->Depth == 1 && local == "dimension") {
    r.DimStart = Pos(st->Parser);
    r.DimEnd = PosEnd(st->Parser);
  } else if (st->Depth == 1 && local == "sheetData") {
    r.HasData = true;
    r.DataName = name;
    st->InData = true;
    st->DataTagStart = Pos(st->Parser);
    st->DataTagEnd = PosEnd(st->Parser);
    // CopyEnd starts just past the <sheetData> start tag and moves only at the end of a row with a
    // cell, so rows after the last such row fall outside the copied head.
    r.CopyEnd = st->DataTagEnd;
  } else if (st->InData && st->Depth == 2 && local == "row") {
    // A row without r follows the previous row, and an r outside 1..kMaxRows is treated the same
    // way. For example, r="5" followed by a row with no r gives rows 4 and 5 (0-based).
    int64_t row = st->Row + 1;
    for (int i = 0; atts[i]; i += 2)
      if (std::string_view(atts[i]) == "r") {
        auto v = TryStrToInt64(atts[i + 1]);
        if (v && *v >= 1 && *v <= kMaxRows) row = *v - 1;
      }
    st->Row = row;
    st->RowHasCell = false;
  } else if (st->InData && st->Depth == 3 && local == "c") {
    st->RowHasCell = true;
  }
  ++st->Depth;
}

void XMLCALL ScanEnd(void* data, const XML_Char* name) {
  auto* st = static_cast<TScanState*>(data);
  TSheetScanResult& r = *st->Out;
  --st->Depth;
  std::string_view local = Local(name);
  if (st->InData && st->Depth == 2 && local == "row") {
    if (st->RowHasCell) {
      // The maximum is taken because r values need not rise.
      r.UsedRows = std::max(r.UsedRows, st->Row + 1);
      r.CopyEnd = PosEnd(st->Parser);
    }
  } else if (st->Depth == 1 && local == "sheetData") {
    st->InData = false;
    // With "<sheetData/>", CopyEnd moves back to the start of the tag and TailStart past it. The
    // copies then leave the tag out, and BeginAppendSheet and EndSheet write an open and a close
    // tag around the new rows.
    if (Expat().XML_GetCurrentByteCount(st->Parser) == 0) {
      // "<sheetData/>": the start tag was all of it. New rows replace it.
      r.SelfClosing = true;
      r.CopyEnd = st->DataTagStart;
      r.TailStart = st->DataTagEnd;
    } else {
      r.SelfClosing = false;
      // TailStart is where "</sheetData>" begins, so EndSheet copies the closing tag and
      // everything after it.
      r.TailStart = Pos(st->Parser);
    }
  }
}

void XMLCALL ScanDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
  auto* st = static_cast<TScanState*>(data);
  // Only a declared encoding other than UTF-8 is flagged; a document with no encoding declaration
  // passes.
  if (encoding && !SameText(encoding, "UTF-8")) st->BadEncoding = true;
}

}  // namespace

namespace {

// Keeps the parsed workbook part, its relationships, the content types and the app properties in
// memory while sheet XML streams into out_. One sheet at a time is written, tracked by mode_ and
// current_. Save copies the untouched parts and then writes the rewritten ones.
class TXlsxWorkbook final : public TWorkbook {
 public:
  TXlsxWorkbook(const std::string& existingPath, const std::string& outputPath);
  ~TXlsxWorkbook() override;

  std::vector<TSheetInfo> Sheets() const override;
  // Gives the names without scanning any sheet, unlike Sheets().
  std::vector<std::string> SheetNames() const override {
    std::vector<std::string> names;
    for (const TSheet& s : sheets_) names.push_back(s.Name);
    return names;
  }
  int64_t MaxRows() const override { return kMaxRows; }
  int MaxColumns() const override { return kMaxColumns; }
  void BeginNewSheet(const std::string& name, const std::string& beforeName) override;
  void BeginReplaceSheet(const std::string& name) override;
  int64_t BeginAppendSheet(const std::string& name) override;
  void DeleteSheet(const std::string& name) override;
  void RenameSheet(const std::string& from, const std::string& to) override;
  // The cell and row calls go to the current sheet writer; Rows() raises when no sheet is open.
  void WriteText(int col, std::string_view utf8) override { Rows().WriteText(col, utf8); }
  void WriteNumber(int col, double value) override { Rows().WriteNumber(col, value); }
  void EndRow() override { Rows().EndRow(); }
  void EndSheet() override;
  void Save() override;

 private:
  struct TSheet {
    std::string Name;
    std::string Part;  // package part name, no leading "/"
    std::string RelId;
    TXmlNode* Node = nullptr;  // its <sheet> element in the workbook part
    int OriginalIndex = -1;    // position in the file read; -1 when added here
    bool Worksheet = true;     // false for chart and dialog sheets
    bool Written = false;      // its part is in the output already
    // The cache is mutable so that const Sheets() can fill it; after EndSheet it holds only
    // UsedRows.
    mutable std::optional<TSheetScanResult> Scan;
  };
  enum class TMode { Idle, New, Append };

  TXlsxSheetWriter& Rows() {
    if (!rows_) throw EWorkbookError("No sheet is being written.");
    return *rows_;
  }
  void LoadExisting();
  void LoadTemplate();
  int FindSheet(std::string_view name) const;
  int RequireSheet(const std::string& name) const;
  void RequireIdle() const;
  void RequireStructureEditable() const;
  const TSheetScanResult& ScanSheet(const TSheet& sheet) const;
  TZipWriter& Output();
  void StartSheetEntry(TSheet& sheet);
  // The worksheet head of a sheet written from its first row.
  void StartEmptySheetData();
  void DropPart(const std::string& part);
  void DropCalcChain();
  std::string NewSheetPart() const;
  std::string NewRelId() const;
  void CopyRanges(const std::string& part, const std::vector<std::pair<uint64_t, uint64_t>>& ranges);
  void FixIndexes();
  void FixAppProperties();
  [[noreturn]] void Fail(const std::string& reason) const;

  std::string existingPath_;
  std::string outputPath_;
  std::unique_ptr<TXlsxPackage> package_;  // the workbook read; null for a new one
  std::map<std::string, std::string> memoryParts_;  // parts of the template
  std::set<std::string> dropped_;  // lower-cased part names left out of the output
  std::set<std::string> written_;  // lower-cased part names written by us

  std::string workbookPart_ = "xl/workbook.xml";
  std::string appPart_;
  TXmlDocument contentTypes_, workbook_, workbookRels_, app_;
  bool hasApp_ = false;
  // Tells Save to rewrite the workbook part, its relationships, the content types and the app
  // properties. Structural edits set it, and a new workbook sets it from the start.
  bool structureChanged_ = false;
  // Read from lockStructure of workbookProtection; when set, RequireStructureEditable refuses
  // adding, deleting and renaming sheets.
  bool structureLocked_ = false;
  std::string sheetNamespace_ = kNsMain;
  std::string relNamespace_ = kNsRel;
  std::string worksheetRelType_ = kNsRel + "/worksheet";
  // Worksheet names in file order; FixAppProperties finds the title group to replace by comparing
  // against them.
  std::vector<std::string> originalWorksheetNames_;

  std::vector<TSheet> sheets_;
  std::unique_ptr<TZipWriter> out_;
  std::unique_ptr<TXlsxSheetWriter> rows_;
  TMode mode_ = TMode::Idle;
  int current_ = -1;
  // The row count the sheet had before an append, so the reported count never drops below the
  // existing rows.
  int64_t appendBase_ = 0;
  bool saved_ = false;
};

void TXlsxWorkbook::Fail(const std::string& reason) const {
  throw EWorkbookError("The file \"" + existingPath_ + "\" " + reason);
}

TXlsxWorkbook::TXlsxWorkbook(const std::string& existingPath, const std::string& outputPath)
    : existingPath_(existingPath), outputPath_(outputPath) {
  // An empty existing path means a new workbook built from the template.
  if (existingPath.empty())
    LoadTemplate();
  else
    LoadExisting();
}

TXlsxWorkbook::~TXlsxWorkbook() = default;

void TXlsxWorkbook::LoadTemplate() {
  std::string ct = kContentTypes;
  // An output name ending in .xlsm gets the macro-enabled main content type.
  bool macro = EndsText(".xlsm", outputPath_);
  ct.replace(ct.find("MAIN"), 4,
             macro ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                   : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  contentTypes_ = ParseXml(ct, "[Content_Types].xml");
  workbook_ = ParseXml(kWorkbook, "xl/workbook.xml");
  workbookRels_ = ParseXml(kWorkbookRels, "xl/_rels/workbook.xml.rels");
  app_ = ParseXml(kApp, "docProps/app.xml");
  hasApp_ = true;
  appPart_ = "docProps/app.xml";
  memoryParts_["_rels/.rels"] = kRootRels;
  memoryParts_["xl/styles.xml"] = kStyles;
  memoryParts_["docProps/core.xml"] = CoreProperties();
  // The template parts exist only in memory, so Save must always write them.
  structureChanged_ = true;
}

void TXlsxWorkbook::LoadExisting() {
  package_ = std::make_unique<TXlsxPackage>(existingPath_);
  const TXlsxPackage& pkg = *package_;
  if (!pkg.Has("[Content_Types].xml") || !pkg.Has("_rels/.rels"))
    Fail("is not an Excel 2007 workbook: it lacks the package's content types or relationships.");
  contentTypes_ = ParseXml(pkg.Read("[Content_Types].xml"), "[Content_Types].xml of \"" + existingPath_ + "\"");
  TXmlDocument rootRels = ParseXml(pkg.Read("_rels/.rels"), "_rels/.rels of \"" + existingPath_ + "\"");
  std::string mainPart;
  // For each type, the first internal relationship found wins.
  for (const TRelationship& r : Relationships(rootRels, "")) {
    if (r.External) continue;
    if (EndsWith(r.Type, "/officeDocument") && mainPart.empty()) mainPart = r.Target;
    if (EndsWith(r.Type, "/extended-properties") && appPart_.empty()) appPart_ = r.Target;
  }
  if (mainPart.empty() || !pkg.Has(mainPart)) Fail("is not an Excel 2007 workbook: it names no main part.");
  // Find gives the stored spelling, so the part is rewritten under its own name.
  workbookPart_ = pkg.Find(mainPart);
  workbook_ = ParseXml(pkg.Read(workbookPart_), workbookPart_ + " of \"" + existingPath_ + "\"");
  if (workbook_.Root->LocalName() != "workbook")
    Fail("is not an Excel workbook: its main part is a \"" + std::string(workbook_.Root->LocalName()) + "\".");
  std::string rootNs = NamespaceOf(*workbook_.Root, workbook_.Root->Prefix());
  if (rootNs == kNsMainStrict) {
    sheetNamespace_ = kNsMainStrict;
    relNamespace_ = kNsRelStrict;
    worksheetRelType_ = kNsRelStrict + "/worksheet";
  }
  std::string relsPart = RelsPartOf(workbookPart_);
  if (!pkg.Has(relsPart)) Fail("is damaged: the relationships of its workbook part are missing.");
  relsPart = pkg.Find(relsPart);
  workbookRels_ = ParseXml(pkg.Read(relsPart), relsPart + " of \"" + existingPath_ + "\"");
  std::map<std::string, TRelationship> rels;
  // For a duplicate Id, emplace keeps the first relationship.
  for (const TRelationship& r : Relationships(workbookRels_, workbookPart_)) rels.emplace(r.Id, r);

  if (const TXmlNode* protection = workbook_.Root->Child("workbookProtection")) {
    const std::string* lock = protection->Attr("lockStructure");
    // Only "1" or "true" lock the structure; any other value leaves it editable.
    structureLocked_ = lock && (*lock == "1" || *lock == "true");
  }
  TXmlNode* sheets = workbook_.Root->Child("sheets");
  if (!sheets) Fail("is damaged: its workbook part lists no sheets.");
  for (TXmlNode* node : sheets->Elements("sheet")) {
    TSheet s;
    const std::string* name = node->Attr("name");
    const std::string* rid = node->Attr("id", true);
    if (!name || !rid) Fail("is damaged: a sheet of its workbook part has no name or relationship.");
    auto rel = rels.find(*rid);
    if (rel == rels.end() || rel->second.External)
      Fail("is damaged: the sheet \"" + *name + "\" points to no part.");
    s.Name = *name;
    s.RelId = *rid;
    s.Node = node;
    // When the package has no part of that name, the resolved target is kept as it is.
    s.Part = pkg.Find(rel->second.Target);
    if (s.Part.empty()) s.Part = rel->second.Target;
    // Chart and dialog sheets have other relationship types and can not take rows.
    s.Worksheet = EndsWith(rel->second.Type, "/worksheet");
    if (s.Worksheet) {
      // The last worksheet relationship type read is reused for new sheets, keeping the file's own
      // spelling of it.
      worksheetRelType_ = rel->second.Type;
      originalWorksheetNames_.push_back(s.Name);
    }
    // OriginalIndex is the position in the file read; FixIndexes maps it to the final position.
    s.OriginalIndex = static_cast<int>(sheets_.size());
    sheets_.push_back(std::move(s));
  }
  if (!appPart_.empty() && pkg.Has(appPart_)) {
    appPart_ = pkg.Find(appPart_);
    try {
      app_ = ParseXml(pkg.Read(appPart_), appPart_);
      hasApp_ = true;
    } catch (const EWorkbookError&) {
      // Document properties are optional; a damaged copy is left as it is.
      hasApp_ = false;
    }
  }
}

int TXlsxWorkbook::FindSheet(std::string_view name) const {
  // Names are compared by SameSheetName, and the first match wins.
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (SameSheetName(sheets_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

int TXlsxWorkbook::RequireSheet(const std::string& name) const {
  int i = FindSheet(name);
  if (i < 0) throw EWorkbookError("The workbook has no sheet named \"" + name + "\".");
  return i;
}

void TXlsxWorkbook::RequireIdle() const {
  if (mode_ != TMode::Idle) throw EWorkbookError("The sheet \"" + sheets_[current_].Name + "\" is still being written.");
  if (saved_) throw EWorkbookError("The workbook has been saved already.");
}

void TXlsxWorkbook::RequireStructureEditable() const {
  if (structureLocked_)
    Fail("has a protected workbook structure: sheets can not be added, removed or renamed.");
}

const TSheetScanResult& TXlsxWorkbook::ScanSheet(const TSheet& sheet) const {
  // A cached result is reused. Sheets added in this run, chart sheets and sheets of a new workbook
  // get an empty result without any parsing.
  if (sheet.Scan) return *sheet.Scan;
  TSheetScanResult result;
  if (!package_ || !sheet.Worksheet || sheet.OriginalIndex < 0) {
    sheet.Scan = result;
    return *sheet.Scan;
  }
  // The unique_ptr frees the parser on every exit, including a Fail raised below.
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(Expat().XML_ParserCreate(nullptr), Expat().XML_ParserFree);
  XML_Parser p = parser.get();
  if (!p) throw EWorkbookError("Out of memory while reading a sheet.");
  TScanState st;
  st.Out = &result;
  st.Parser = p;
  Expat().XML_SetUserData(p, &st);
  Expat().XML_SetElementHandler(p, ScanStart, ScanEnd);
  Expat().XML_SetXmlDeclHandler(p, ScanDecl);
  // A document type declaration stops the parser, and the error set here ends in a Fail below.
  Expat().XML_SetStartDoctypeDeclHandler(p, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* s = static_cast<TScanState*>(data);
    s->Error = "it holds a document type declaration";
    Expat().XML_StopParser(s->Parser, XML_FALSE);
  });
  auto fail = [&](const std::string& why) {
    Fail("has a sheet \"" + sheet.Name + "\" that can not be read: " + why + ".");
  };
  bool ok = true;
  // Each piece goes to expat as it streams; a parse error returns false, which stops the stream
  // early.
  package_->Stream(sheet.Part, [&](std::string_view piece) {
    ok = Expat().XML_Parse(p, piece.data(), static_cast<int>(piece.size()), XML_FALSE) == XML_STATUS_OK;
    return ok;
  });
  // The final call with XML_TRUE checks that the document is complete.
  if (ok) ok = Expat().XML_Parse(p, "", 0, XML_TRUE) == XML_STATUS_OK;
  // Tested first, because a parser stopped by the doctype handler also reports failure.
  if (!st.Error.empty()) fail(st.Error);
  if (!ok) fail(std::string(Expat().XML_ErrorString(Expat().XML_GetErrorCode(p))) + " at line " +
                std::to_string(Expat().XML_GetCurrentLineNumber(p)));
  if (st.BadEncoding) result.RowNamespace = "\x01";  // marks a sheet rows can not be spliced into
  sheet.Scan = result;
  return *sheet.Scan;
}

std::vector<TSheetInfo> TXlsxWorkbook::Sheets() const {
  std::vector<TSheetInfo> out;
  for (size_t i = 0; i < sheets_.size(); ++i) {
    const TSheet& s = sheets_[i];
    int64_t used = 0;
    // The sheet being written counts the rows written so far, but never fewer than it had before
    // an append.
    if (mode_ != TMode::Idle && static_cast<int>(i) == current_)
      used = std::max(appendBase_, rows_->UsedRows());
    else if (s.Scan)
      used = s.Scan->UsedRows;
    else if (!s.Written)
      used = ScanSheet(s).UsedRows;
    out.push_back({s.Name, used});
  }
  return out;
}

TZipWriter& TXlsxWorkbook::Output() {
  // The output file is created on first use; a workbook opened with an empty output path raises
  // here.
  if (!out_) {
    if (outputPath_.empty()) throw EWorkbookError("The workbook was opened for reading only.");
    out_ = std::make_unique<TZipWriter>(outputPath_);
  }
  return *out_;
}

std::string TXlsxWorkbook::NewSheetPart() const {
  // New parts go beside the workbook part, as "xl/worksheets/sheet1.xml", "sheet2.xml" and so on.
  // The first name is taken that is in neither the package nor written_ and that no current sheet
  // uses.
  std::string folder = FolderOf(workbookPart_) + "worksheets/sheet";
  for (int k = 1;; ++k) {
    std::string name = folder + std::to_string(k) + ".xml";
    std::string key = LowerCase(name);
    bool used = (package_ && package_->Has(name)) || written_.count(key);
    for (const TSheet& s : sheets_)
      if (SameText(s.Part, name)) used = true;
    if (!used) return name;
  }
}

std::string TXlsxWorkbook::NewRelId() const {
  // Returns the smallest unused "rIdN"; for example, with rId1 and rId3 taken it returns rId2.
  std::set<std::string> ids;
  for (TXmlNode* r : workbookRels_.Root->Elements("Relationship"))
    if (const std::string* id = r->Attr("Id")) ids.insert(*id);
  for (int k = 1;; ++k)
    if (!ids.count("rId" + std::to_string(k))) return "rId" + std::to_string(k);
}

// At Save, the part and its own relationships part are both left out of the output.
void TXlsxWorkbook::DropPart(const std::string& part) {
  dropped_.insert(LowerCase(part));
  std::string rels = RelsPartOf(part);
  dropped_.insert(LowerCase(rels));
}

void TXlsxWorkbook::DropCalcChain() {
  // The calculation chain lists formula cells by sheet; once a sheet's
  // cells change wholesale it is stale, and Excel rebuilds a missing one.
  for (const TRelationship& r : Relationships(workbookRels_, workbookPart_)) {
    if (!EndsWith(r.Type, "/calcChain")) continue;
    // r.Target is already a resolved part name, so it matches the lower-cased names Save compares.
    dropped_.insert(LowerCase(r.Target));
    TXmlNode* node = r.Node;
    workbookRels_.Root->RemoveElements([&](const TXmlNode& n) { return &n == node; });
    structureChanged_ = true;
  }
}

void TXlsxWorkbook::StartSheetEntry(TSheet& sheet) {
  TZipWriter& zip = Output();
  // A part already written in this run is discarded with Forget before it is written again, so the
  // zip keeps one entry per name.
  if (written_.count(LowerCase(sheet.Part))) zip.Forget(sheet.Part);
  zip.BeginEntry(sheet.Part);
  written_.insert(LowerCase(sheet.Part));
  sheet.Written = true;
}

void TXlsxWorkbook::BeginNewSheet(const std::string& name, const std::string& beforeName) {
  RequireIdle();
  RequireStructureEditable();
  CheckSheetName(name);
  if (FindSheet(name) >= 0) throw EWorkbookError("The workbook already has a sheet named \"" + name + "\".");
  size_t position = sheets_.size();
  // The new sheet takes the position of beforeName, which moves one place to the right.
  if (!beforeName.empty()) position = static_cast<size_t>(RequireSheet(beforeName));

  TSheet s;
  s.Name = name;
  s.Part = NewSheetPart();
  s.RelId = NewRelId();

  TXmlNode* sheetsNode = workbook_.Root->Child("sheets");
  if (!sheetsNode) {
    TXmlNode& added = workbook_.Root->AddElement("sheets");
    sheetsNode = &added;
  }
  int64_t sheetId = 0;
  // The new sheetId is one more than the largest existing one; for example, ids 1, 2 and 5 give 6.
  for (TXmlNode* n : sheetsNode->Elements("sheet")) sheetId = std::max(sheetId, ToInt(n->Attr("sheetId"), 0));
  auto node = std::make_unique<TXmlNode>();
  // The new <sheet> uses the prefix of <sheets>.
  node->Name = sheetsNode->Prefix().empty() ? "sheet" : sheetsNode->Prefix() + ":sheet";
  node->Attrs.emplace_back("name", name);
  node->Attrs.emplace_back("sheetId", std::to_string(sheetId + 1));
  // The prefix the root already binds to the relationship namespace is reused. When there is none,
  // or it is the default namespace, this element declares its own "rs" prefix.
  if (auto prefix = PrefixFor(*workbook_.Root, kNsRel, kNsRelStrict); prefix && !prefix->empty()) {
    node->Attrs.emplace_back(*prefix + ":id", s.RelId);
  } else {
    node->Attrs.emplace_back("xmlns:rs", relNamespace_);
    node->Attrs.emplace_back("rs:id", s.RelId);
  }
  s.Node = node.get();
  auto& kids = sheetsNode->Children;
  auto at = kids.end();
  if (position < sheets_.size())
    at = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == sheets_[position].Node; });
  kids.insert(at, std::move(node));

  TXmlNode& rel = workbookRels_.Root->AddElement("Relationship");
  rel.Attrs = {{"Id", s.RelId},
               {"Type", worksheetRelType_},
               {"Target", s.Part.substr(FolderOf(workbookPart_).size())}};
  TXmlNode& ct = contentTypes_.Root->AddElement("Override");
  ct.Attrs = {{"PartName", "/" + s.Part}, {"ContentType", kCtWorksheet}};
  structureChanged_ = true;

  sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(position), std::move(s));
  current_ = static_cast<int>(position);
  StartSheetEntry(sheets_[position]);
  StartEmptySheetData();
}

// Writes the fixed head into the entry StartSheetEntry opened; out_ exists because Output() ran
// there.
void TXlsxWorkbook::StartEmptySheetData() {
  mode_ = TMode::New;
  appendBase_ = 0;
  std::string head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     "\r\n<worksheet xmlns=\"" + sheetNamespace_ + "\" xmlns:r=\"" + relNamespace_ + "\"><sheetData>";
  out_->Write(head);
  rows_ = std::make_unique<TXlsxSheetWriter>(*out_, 0, kMaxRows, kMaxColumns);
}

void TXlsxWorkbook::BeginReplaceSheet(const std::string& name) {
  RequireIdle();
  int i = RequireSheet(name);
  TSheet& s = sheets_[i];
  if (!s.Worksheet) throw EWorkbookError("The sheet \"" + s.Name + "\" is a chart sheet; rows can not be written to it.");
  // Only a sheet read from the file has relationships and calculation-chain entries to drop.
  if (s.OriginalIndex >= 0) {
    // The sheet's own relationships (drawings, comments, tables) belong to
    // the content that goes.
    dropped_.insert(LowerCase(RelsPartOf(s.Part)));
    DropCalcChain();
  }
  // The scan is cleared so that Sheets() counts the rows written now.
  s.Scan.reset();
  current_ = i;
  StartSheetEntry(s);
  StartEmptySheetData();
}

// For each streamed piece, writes its overlap with every range in the order given, and stops the
// stream once no range ends past the piece. For example, ranges (0,100) and (120,500) with a 64
// KiB first piece write bytes 0–99 and 120–499 and then stop. With ascending ranges the output
// keeps the file's order.
void TXlsxWorkbook::CopyRanges(const std::string& part, const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  uint64_t pos = 0;
  package_->Stream(part, [&](std::string_view piece) {
    uint64_t end = pos + piece.size();
    bool more = false;
    for (const auto& [from, to] : ranges) {
      if (to > end) more = true;
      uint64_t a = std::max(from, pos), b = std::min(to, end);
      if (a < b) out_->Write(piece.substr(a - pos, b - a));
    }
    pos = end;
    return more;
  });
}

int64_t TXlsxWorkbook::BeginAppendSheet(const std::string& name) {
  RequireIdle();
  int i = RequireSheet(name);
  TSheet& s = sheets_[i];
  if (!s.Worksheet) throw EWorkbookError("The sheet \"" + s.Name + "\" is a chart sheet; rows can not be written to it.");
  // Once written in this run, the sheet's part in the output no longer matches the copy in the
  // package that an append splices from.
  if (s.Written)
    throw EWorkbookError("The sheet \"" + s.Name + "\" was written in this run and can not be continued.");
  if (s.OriginalIndex < 0) throw EWorkbookError("The sheet \"" + s.Name + "\" has no rows to continue.");
  TSheetScanResult scan = ScanSheet(s);
  if (scan.RowNamespace == "\x01") Fail("has a sheet \"" + s.Name + "\" that is not UTF-8 encoded; rows can not be added to it.");
  if (!scan.HasData) Fail("has a sheet \"" + s.Name + "\" without a sheetData element.");
  current_ = i;
  StartSheetEntry(s);
  mode_ = TMode::Append;
  appendBase_ = scan.UsedRows;
  // The dimension would be stale once rows are added; readers work it out
  // again when it is missing.
  std::vector<std::pair<uint64_t, uint64_t>> head;
  // The dimension is cut out only when it lies inside the copied head; otherwise the head is
  // copied whole.
  if (scan.DimEnd > scan.DimStart && scan.DimEnd <= scan.CopyEnd) {
    head.emplace_back(0, scan.DimStart);
    head.emplace_back(scan.DimEnd, scan.CopyEnd);
  } else {
    head.emplace_back(0, scan.CopyEnd);
  }
  CopyRanges(s.Part, head);
  // For "<sheetData/>" the copy stops before the tag, so an open tag is written here.
  if (scan.SelfClosing) out_->Write("<" + scan.DataName + ">");
  // Rows continue after the last used row and declare the sheet's namespace when its root is
  // prefixed.
  rows_ = std::make_unique<TXlsxSheetWriter>(*out_, scan.UsedRows, kMaxRows, kMaxColumns, scan.RowNamespace);
  // The scan is stored so that EndSheet finds TailStart, SelfClosing and DataName.
  s.Scan = scan;
  return scan.UsedRows;
}

void TXlsxWorkbook::EndSheet() {
  if (mode_ == TMode::Idle) return;
  TSheet& s = sheets_[current_];
  rows_->Flush();
  int64_t used = std::max(appendBase_, rows_->UsedRows());
  if (mode_ == TMode::Append) {
    const TSheetScanResult& scan = *s.Scan;
    if (scan.SelfClosing) out_->Write("</" + scan.DataName + ">");
    // The rest of the original part, from the closing sheetData tag to the end, follows the new
    // rows.
    CopyRanges(s.Part, {{scan.TailStart, UINT64_MAX}});
  } else {
    out_->Write("</sheetData></worksheet>");
  }
  out_->EndEntry();
  rows_.reset();
  // After writing, only the row count is still known; a later append is refused anyway because
  // Written is set.
  TSheetScanResult done;
  done.UsedRows = used;
  s.Scan = done;
  mode_ = TMode::Idle;
  current_ = -1;
  appendBase_ = 0;
}

void TXlsxWorkbook::DeleteSheet(const std::string& name) {
  RequireIdle();
  RequireStructureEditable();
  int i = RequireSheet(name);
  // The sheet is moved out before the erase, so its Node, RelId and Part stay usable for the
  // cleanup below.
  TSheet s = std::move(sheets_[i]);
  sheets_.erase(sheets_.begin() + i);
  TXmlNode* sheetsNode = workbook_.Root->Child("sheets");
  sheetsNode->RemoveElements([&](const TXmlNode& n) { return &n == s.Node; });
  workbookRels_.Root->RemoveElements([&](const TXmlNode& n) {
    const std::string* id = n.Attr("Id");
    return id && *id == s.RelId;
  });
  contentTypes_.Root->RemoveElements([&](const TXmlNode& n) {
    const std::string* part = n.Attr("PartName");
    return n.LocalName() == "Override" && part && SameText(*part, "/" + s.Part);
  });
  // A part written in this run is discarded from the output zip.
  if (s.Written) out_->Forget(s.Part);
  if (s.OriginalIndex >= 0) {
    DropPart(s.Part);
    DropCalcChain();
  }
  structureChanged_ = true;
}

void TXlsxWorkbook::RenameSheet(const std::string& from, const std::string& to) {
  RequireIdle();
  RequireStructureEditable();
  int i = RequireSheet(from);
  // Only sheets added in this run can be renamed.
  if (sheets_[i].OriginalIndex >= 0)
    throw EWorkbookError("The sheet \"" + sheets_[i].Name +
                         "\" can not be renamed: formulas of the workbook may refer to it by name.");
  CheckSheetName(to);
  int other = FindSheet(to);
  // other != i allows a change of case only, such as "data" to "Data".
  if (other >= 0 && other != i) throw EWorkbookError("The workbook already has a sheet named \"" + to + "\".");
  sheets_[i].Name = to;
  sheets_[i].Node->SetAttr("name", to);
  structureChanged_ = true;
}

void TXlsxWorkbook::FixIndexes() {
  // Sheet positions recorded in the workbook part follow the sheets.
  auto newIndex = [&](int64_t original) -> int {
    for (size_t i = 0; i < sheets_.size(); ++i)
      if (sheets_[i].OriginalIndex == original) return static_cast<int>(i);
    return -1;
  };
  if (TXmlNode* names = workbook_.Root->Child("definedNames")) {
    std::vector<TXmlNode*> gone;
    for (TXmlNode* n : names->Elements("definedName")) {
      const std::string* local = n->Attr("localSheetId");
      if (!local) continue;
      int to = newIndex(ToInt(local, -1));
      // Names scoped to a sheet no longer found are removed; an emptied <definedNames> goes as
      // well.
      if (to < 0)
        gone.push_back(n);
      else
        n->SetAttr("localSheetId", std::to_string(to));
    }
    names->RemoveElements([&](const TXmlNode& n) { return std::find(gone.begin(), gone.end(), &n) != gone.end(); });
    if (names->Elements("definedName").empty())
      workbook_.Root->RemoveElements([&](const TXmlNode& n) { return &n == names; });
  }
  if (TXmlNode* views = workbook_.Root->Child("bookViews")) {
    for (TXmlNode* v : views->Elements("workbookView")) {
      for (const char* attr : {"activeTab", "firstSheet"}) {
        const std::string* value = v->Attr(attr);
        if (!value) continue;
        // activeTab and firstSheet fall back to 0 when their sheet is gone.
        int to = newIndex(ToInt(value, 0));
        v->SetAttr(attr, std::to_string(to < 0 ? 0 : to));
      }
    }
  }
}

void TXlsxWorkbook::FixAppProperties() {
  // HeadingPairs counts the parts by kind; TitlesOfParts lists their names
  // in the same order. The group that lists the worksheets read from the
  // file is replaced by the worksheets now in the workbook. When the two
  // do not line up, both go: they are optional and readers rebuild them.
  TXmlNode* root = app_.Root.get();
  TXmlNode* heading = root->Child("HeadingPairs");
  TXmlNode* titles = root->Child("TitlesOfParts");
  auto dropBoth = [&] {
    root->RemoveElements([&](const TXmlNode& n) { return &n == heading || &n == titles; });
  };
  if (!heading && !titles) return;
  TXmlNode* hv = heading ? heading->Child("vector") : nullptr;
  TXmlNode* tv = titles ? titles->Child("vector") : nullptr;
  // When either list lacks its vector, both lists are removed.
  if (!hv || !tv) return dropBoth();
  std::vector<TXmlNode*> variants = hv->Elements("variant");
  std::vector<TXmlNode*> names = tv->Elements("lpstr");
  auto textOf = [](const TXmlNode* n) {
    std::string t;
    for (const auto& c : n->Children)
      if (c->Kind == TXmlNode::kText) t += c->Text;
    return t;
  };
  size_t offset = 0;
  // Variants come in pairs: a kind name, then its count in an i4. offset is where the group's
  // names start in TitlesOfParts. For example, with Worksheets 3 and Named Ranges 2, the
  // worksheets are names 0–2 and the ranges are names 3–4.
  for (size_t g = 0; g + 1 < variants.size(); g += 2) {
    TXmlNode* countNode = variants[g + 1]->Child("i4");
    if (!countNode) return dropBoth();
    auto count = TryStrToInt64(Trim(textOf(countNode)));
    if (!count || *count < 0 || offset + static_cast<size_t>(*count) > names.size()) return dropBoth();
    // The group is recognised by its content, not by its label: its names must equal the worksheet
    // names read, in order.
    bool match = static_cast<size_t>(*count) == originalWorksheetNames_.size();
    for (size_t k = 0; match && k < originalWorksheetNames_.size(); ++k)
      match = textOf(names[offset + k]) == originalWorksheetNames_[k];
    if (!match) {
      offset += static_cast<size_t>(*count);
      continue;
    }
    std::vector<std::string> now;
    for (const TSheet& s : sheets_)
      if (s.Worksheet) now.push_back(s.Name);
    countNode->Children.clear();
    auto text = std::make_unique<TXmlNode>();
    text->Kind = TXmlNode::kText;
    text->Text = std::to_string(now.size());
    countNode->Children.push_back(std::move(text));
    // Rebuild the list: the names before the group, the group, the rest.
    std::vector<std::unique_ptr<TXmlNode>> kept;
    size_t index = 0;
    for (auto& c : tv->Children) {
      if (c->Kind == TXmlNode::kElement && c->LocalName() == "lpstr") {
        // Where the old group began, the current names are inserted with the old element name, and
        // the group's old entries are skipped.
        if (index == offset)
          for (const std::string& n : now) {
            auto item = std::make_unique<TXmlNode>();
            item->Name = c->Name;
            auto t = std::make_unique<TXmlNode>();
            t->Kind = TXmlNode::kText;
            t->Text = n;
            item->Children.push_back(std::move(t));
            kept.push_back(std::move(item));
          }
        bool inGroup = index >= offset && index < offset + static_cast<size_t>(*count);
        ++index;
        if (inGroup) continue;
      }
      kept.push_back(std::move(c));
    }
    if (index == offset)  // the group was at the end of the list
      for (const std::string& n : now) {
        auto item = std::make_unique<TXmlNode>();
        item->Name = tv->Prefix().empty() ? "lpstr" : tv->Prefix() + ":lpstr";
        auto t = std::make_unique<TXmlNode>();
        t->Kind = TXmlNode::kText;
        t->Text = n;
        item->Children.push_back(std::move(t));
        kept.push_back(std::move(item));
      }
    tv->Children = std::move(kept);
    // The new size is the old count minus the group plus the current worksheets; for example, 5
    // names with a group of 3 and 2 worksheets now give 4.
    tv->SetAttr("size", std::to_string(names.size() - static_cast<size_t>(*count) + now.size()));
    return;
  }
  // When no group matches, both lists are removed.
  dropBoth();
}

void TXlsxWorkbook::Save() {
  RequireIdle();
  if (sheets_.empty()) throw EWorkbookError("A workbook needs at least one sheet.");
  TZipWriter& zip = Output();
  // These are the parts Save writes itself and therefore must not copy; sheets written in this run
  // are already in the zip.
  std::set<std::string> rewritten = written_;
  auto relsPart = RelsPartOf(workbookPart_);
  // The stored spelling is used, so the rewritten part replaces the original name exactly.
  if (package_ && package_->Has(relsPart)) relsPart = package_->Find(relsPart);
  if (structureChanged_) {
    FixIndexes();
    if (hasApp_) FixAppProperties();
    // Parts that went are no longer announced.
    contentTypes_.Root->RemoveElements([&](const TXmlNode& n) {
      const std::string* part = n.Attr("PartName");
      return n.LocalName() == "Override" && part && !part->empty() &&
             dropped_.count(LowerCase(part->substr(part->front() == '/' ? 1 : 0)));
    });
    rewritten.insert(LowerCase(workbookPart_));
    rewritten.insert(LowerCase(relsPart));
    if (hasApp_) rewritten.insert(LowerCase(appPart_));
    rewritten.insert("[content_types].xml");
  }
  if (package_) {
    // Every part neither dropped nor rewritten is copied still compressed, in the package's order.
    for (const std::string& name : package_->Names()) {
      std::string key = LowerCase(name);
      if (dropped_.count(key) || rewritten.count(key)) continue;
      package_->CopyRaw(name, zip);
    }
  }
  // The template parts; memoryParts_ is empty for an edited workbook.
  for (const auto& [name, bytes] : memoryParts_) zip.AddEntry(name, bytes);
  if (structureChanged_) {
    zip.AddEntry(package_ ? package_->Find("[Content_Types].xml") : "[Content_Types].xml", SerializeXml(contentTypes_));
    zip.AddEntry(workbookPart_, SerializeXml(workbook_));
    zip.AddEntry(relsPart, SerializeXml(workbookRels_));
    if (hasApp_) zip.AddEntry(appPart_, SerializeXml(app_));
  }
  // After Finish, saved_ makes RequireIdle refuse any further edit or a second Save.
  zip.Finish();
  saved_ = true;
}

}  // namespace

// The workbook is read, or the template loaded, in the constructor, so errors in the file surface
// here.
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const std::string& existingPath, const std::string& outputPath) {
  return std::make_unique<TXlsxWorkbook>(existingPath, outputPath);
}

}  // namespace rowspill
