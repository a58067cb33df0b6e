/*
 * Stores the XML export choices in an ini section and configures a TXmlWriter from them. It also
 * derives the root and record element names from a table name and reports the first incomplete
 * choice to the export view. Loading leaves missing keys empty. ConfigWriter needs CreateWriter to
 * have run first.
 */
#include "writers/formats/xml/XmlExportOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "writers/formats/xml/XmlWriter.h"

namespace rowspill {

void TXmlExportOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "RootName", RootName);
  ini.WriteString(section, "RecordName", RecordName);
  ini.WriteString(section, "FieldNodeType", FieldNodeType);
}

void TXmlExportOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  RootName = ini.ReadString(section, "RootName", "");
  RecordName = ini.ReadString(section, "RecordName", "");
  FieldNodeType = ini.ReadString(section, "FieldNodeType", "");
}

void TXmlExportOptions::CreateWriter() { SetWriter(std::make_unique<TXmlWriter>()); }

void TXmlExportOptions::ConfigWriter() {
  auto* w = dynamic_cast<TXmlWriter*>(Writer());
  if (!w) throw EInvalidCast();
  w->SetRootName(RootName);
  w->SetRecordName(RecordName);
  w->SetFieldNodeType(FieldNodeType);
}

void TXmlExportOptions::SetTableName(const std::string& name) {
  const std::string lower = LowerCase(name);
  auto endsWith = [&](const char* tail) {
    std::string_view t(tail);
    return lower.size() >= t.size() && lower.compare(lower.size() - t.size(), t.size(), t) == 0;
  };
  // The record name's stem is lowercased whole, so "CITIES" gives the root "CITIES" and the record
  // "city". The "s" branch keeps the case, so "ORDERS" gives "ORDER".
  if (endsWith("ies")) {
    RootName = name;
    RecordName = LowerCase(name.substr(0, name.size() - 3)) + "y";
  } else if (endsWith("s")) {
    RootName = name;
    RecordName = name.substr(0, name.size() - 1);
  } else {
    RootName = name + (endsWith("y") ? "ies" : "s");
    // A name counts as capitals when it has a cased letter and no lowercase one: "ITEM" gives
    // "ITEMS". A name of digits only, such as "123", is left as "123s" because its lowercase
    // equals itself.
    if (!name.empty() && UpperCase(name) == name && LowerCase(name) != name) RootName = UpperCase(RootName);
    RecordName = name;
  }
}

std::string TXmlExportOptions::CheckChoices() const {
  // The checks run in a fixed order and only the first failure is returned, so an unknown node
  // type is reported before any missing name. The node type must match exactly, including case.
  if (FieldNodeType.empty()) return "Choice Node Type";
  bool known = false;
  for (const char* t : kXmlNodeTypes) known = known || FieldNodeType == t;
  if (!known) return "Can not set Node Type to \"" + FieldNodeType + "\".";
  if (RootName.empty()) return "Input Root Name";
  if (RecordName.empty()) return "Input Record Name";
  return std::string();
}

}  // namespace rowspill
