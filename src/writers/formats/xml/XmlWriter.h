// TXmlWriter: the export as one XML document: the declaration, a root
// element, and one record element per row whose columns are child elements
// ("Child Element") or attributes (any other node type). Large-object
// columns are CDATA sections in the child-element form.
//
// The document is always well-formed: values are escaped as MarkupText.h
// says and names that are not XML names are mapped as XmlNames.h says. The
// declaration names the encoding actually written; in "ANSI" that is the
// code page's charset ("ISO-8859-1" for Windows-1252, whose characters
// outside ISO-8859-1 are then written as character references).
//
// Lifecycle as TFlatFileWriter. In a many-into-one set the root element
// holds every item's records; the record name fixed at BeforeWork serves
// them all, and AfterWork clears RecordName so the next export takes the
// default again. Per-value work appends into Line, whose capacity is kept,
// and Write hands the whole record to the file buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writers/CharCoverage.h"
#include "writers/FlatFileWriter.h"

namespace rowspill {

class TXmlWriter : public TFlatFileWriter {
 public:
  // The record text being built (UTF-8), from StartRecord to Write.
  const std::string& Line() const { return line_; }
  const std::string& FieldNodeType() const { return fieldNodeType_; }
  const std::string& RootName() const { return rootName_; }
  const std::string& RecordName() const { return recordName_; }
  void SetFieldNodeType(const std::string& type) { fieldNodeType_ = type; }
  void SetRootName(const std::string& name) { rootName_ = name; }
  void SetRecordName(const std::string& name) { recordName_ = name; }

  // Defaults (RecordName <- TableName or "Record", RootName <- "DataSet",
  // FieldNodeType <- "Child Element"), OpenFile, then the declaration and
  // the root start tag.
  void BeforeWork() override;
  // The root end tag (no line break after it), then the file is closed.
  void AfterWork() override;
  void StartRecord() override;
  // Raises EConvertError "List index out of bounds (<i>)" for an index
  // beyond the output columns.
  void SetValue(int index, std::string_view value) override;
  void Write() override;
  std::string ClassName() const override { return "TXmlWriter"; }

  // The encoding name the declaration gives for this writer's Encoding.
  std::string DeclaredEncoding() const;

 private:
  struct TColumn {
    std::string Name;  // element or attribute name, already mapped
    bool Lob = false;
  };
  void RefreshColumns();

  std::string fieldNodeType_;
  std::string rootName_;
  std::string recordName_;

  bool attributes_ = false;
  std::string rootTag_;    // mapped names fixed at BeforeWork
  std::string recordTag_;
  std::string line_;
  std::vector<TColumn> columns_;
  uint64_t columnsVersion_ = 0;
  TCharCoverage coverage_;
};

}  // namespace rowspill
