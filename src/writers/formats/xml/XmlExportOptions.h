// TXmlExportOptions: the choices of an XML export: root element name,
// record element name and field node type ("Child Element" or
// "Attribute"). Keys "RootName", "RecordName", "FieldNodeType", all text,
// all empty by default (the writer then takes its defaults).
#pragma once

#include <string>

#include "writers/FileExportOptions.h"

namespace rowspill {

// The node types the export view offers, in its order.
inline const char* const kXmlNodeTypes[] = {"Child Element", "Attribute"};

class TXmlExportOptions : public TFileExportOptions {
 public:
  std::string RootName;
  std::string RecordName;
  std::string FieldNodeType;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TXmlExportOptions"; }

  // A new TXmlWriter.
  void CreateWriter() override;
  void ConfigWriter() override;
  // Root and record names from a table name: "Categories" gives the root
  // Categories and the record category; "Orders" gives Orders and Order;
  // any other name N gives the root N + "s" (N + "ies" when N ends in "y";
  // in capitals when N is all capitals) and the record N.
  void SetTableName(const std::string& name) override;
  std::string GetDefaultExt() const override { return "xml"; }

  // What the export view says before it moves on, or empty when the
  // choices are complete: "Choice Node Type", "Input Root Name", "Input
  // Record Name"; for a node type the view cannot show, "Can not set Node
  // Type to "<type>".".
  std::string CheckChoices() const;
};

}  // namespace rowspill
