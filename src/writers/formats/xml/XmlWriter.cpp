/*
 * Writes the export as one XML document. BeforeWork fills in the defaults, maps the root and
 * record names and writes the declaration and the root start tag. For each row, StartRecord opens
 * the record in line_, each SetValue appends one column as an attribute or a child element, and
 * Write closes the record and passes line_ to WriteText. AfterWork writes the root end tag. Column
 * names are mapped on first use and mapped again whenever FieldsVersion() differs from
 * columnsVersion_. BeforeWork sets up coverage_ before any name is mapped, because name mapping
 * and value escaping both use it.
 */
#include "writers/formats/xml/XmlWriter.h"

#include <unordered_set>

#include "base/Errors.h"
#include "base/FieldType.h"
#include "base/TextCodec.h"
#include "writers/MarkupText.h"
#include "writers/formats/xml/XmlNames.h"

namespace rowspill {

std::string TXmlWriter::DeclaredEncoding() const {
  const std::string& e = Encoding();
  if (e == "ANSI") return CodePageCharsetName(SystemCodePage(), true);
  // Any name that contains "UTF-8" is declared as plain UTF-8.
  if (e.find("UTF-8") != std::string::npos) return "UTF-8";
  if (e == "Unicode" || e == "Unicode Big Endian") return "UTF-16";
  // Any other name is written as UTF-16 little-endian without a byte order
  // mark, which only this name declares correctly.
  return "UTF-16LE";
}

void TXmlWriter::BeforeWork() {
  // Only empty names are replaced, so a name the caller set is kept; the record name falls back
  // first to the table name, then to "Record".
  if (recordName_.empty()) recordName_ = TableName.empty() ? "Record" : TableName;
  if (rootName_.empty()) rootName_ = "DataSet";
  if (fieldNodeType_.empty()) fieldNodeType_ = "Child Element";
  // Any node type other than exactly "Child Element" writes columns as attributes.
  attributes_ = fieldNodeType_ != "Child Element";
  OpenFile();
  const TTextEncoding encoding = EncodingFromName(Encoding());
  // This must come before the two XmlName calls below, which use coverage_ to find characters the
  // encoding cannot carry. The last argument is true only for ANSI output on a Windows-1252 system
  // code page.
  coverage_.Setup(encoding, SystemCodePage(), encoding == TTextEncoding::Ansi && IsWindows1252(SystemCodePage()));
  rootTag_ = XmlName(rootName_, coverage_);
  recordTag_ = XmlName(recordName_, coverage_);
  columnsVersion_ = 0;
  WriteText("<?xml version=\"1.0\" encoding=\"" + DeclaredEncoding() + "\"?>\r\n<" + rootTag_ + ">\r\n");
}

void TXmlWriter::AfterWork() {
  if (IsOpen()) WriteText("</" + rootTag_ + ">");
  recordName_.clear();
  TFlatFileWriter::AfterWork();
}

void TXmlWriter::RefreshColumns() {
  const TStringList& names = GetFieldNames();
  // assign replaces every column, so no name or LOB flag from an earlier field list survives.
  columns_.assign(static_cast<size_t>(names.Count()), TColumn());
  std::unordered_set<std::string> taken;
  for (int i = 0; i < names.Count(); ++i) {
    TColumn& c = columns_[static_cast<size_t>(i)];
    c.Name = XmlName(names[i], coverage_, attributes_);
    // One element may not carry the same attribute twice: a repeated column
    // name gets a counter.
    if (attributes_) {
      std::string base = c.Name;
      // For example, the columns "a", "a" and "a" become "a", "a_2" and "a_3"; if "a_2" is already
      // taken, the loop moves on to "a_3". Child elements may repeat, so they get no counter.
      for (int k = 2; !taken.insert(c.Name).second; ++k) c.Name = base + "_" + std::to_string(k);
    }
    // A column counts as a LOB only when its field type is known and is a LOB type.
    c.Lob = FieldTypes().Contains(names[i]) && IsLobFieldType(FieldTypes().Get(names[i]));
  }
  columnsVersion_ = FieldsVersion();
}

void TXmlWriter::StartRecord() {
  if (columnsVersion_ != FieldsVersion()) RefreshColumns();
  line_.clear();
  line_ += "  <";
  line_ += recordTag_;
  // In attribute form the start tag stays open with a trailing blank, so each SetValue can append
  // name="value" and Write can finish with "/>".
  line_ += attributes_ ? " " : ">\r\n";
}

void TXmlWriter::SetValue(int index, std::string_view value) {
  if (columnsVersion_ != FieldsVersion()) RefreshColumns();
  if (index < 0 || static_cast<size_t>(index) >= columns_.size())
    throw EConvertError("List index out of bounds (" + std::to_string(index) + ")");
  const TColumn& c = columns_[static_cast<size_t>(index)];
  if (attributes_) {
    line_ += c.Name;
    line_ += "=\"";
    AppendMarkupText(line_, value, TMarkupContext::XmlAttribute, coverage_);
    line_ += "\" ";
    return;
  }
  line_ += "    <";
  line_ += c.Name;
  line_ += '>';
  // An empty LOB value gives an empty element with no CDATA section.
  if (!c.Lob) {
    AppendMarkupText(line_, value, TMarkupContext::XmlText, coverage_);
  } else if (!value.empty()) {
    line_ += "\r\n<![CDATA[\r\n";
    AppendMarkupText(line_, value, TMarkupContext::XmlCData, coverage_);
    line_ += "\r\n]]>\r\n    ";
  }
  line_ += "</";
  line_ += c.Name;
  line_ += ">\r\n";
}

void TXmlWriter::Write() {
  if (attributes_) {
    line_ += "/>\r\n";
  } else {
    line_ += "  </";
    line_ += recordTag_;
    line_ += ">\r\n";
  }
  // line_ is not cleared here; StartRecord clears it, which keeps its capacity for the next
  // record.
  WriteText(line_);
}

}  // namespace rowspill
