/*
 * Stores a session's convert, source, destination and source-store types as keys of an INI
 * section, classifies types as single items or sets by whether their name contains "Set", and
 * derives missing source and destination types from the convert type. FromSessionFileTag reads a
 * session file's text to pick which section to load from. CompletedCopy and FromConvertType both
 * rely on the split at "To", so a convert type's spelling decides the shape the factory later
 * builds.
 */
#include "model/ConvertTypeOptions.h"

#include <fstream>
#include <sstream>

#include "base/FileIO.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "base/TextCodec.h"

namespace rowspill {

void TConvertTypeOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "ConvertType", ConvertType);
  ini.WriteString(section, "SourceType", SourceType);
  ini.WriteString(section, "DestType", DestType);
  ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

// A key missing from the section leaves its field empty, never the previous value.
void TConvertTypeOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  ConvertType = ini.ReadString(section, "ConvertType", "");
  SourceType = ini.ReadString(section, "SourceType", "");
  DestType = ini.ReadString(section, "DestType", "");
  SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

std::string TConvertTypeOptions::Describe() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

// A single source into a set destination (source without "Set", destination with it) makes all
// three of these false.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

bool TConvertTypeOptions::IsSetType(const std::string& type) {
  // A case-sensitive substring test anywhere in the name, so "TableSet" and "SelectFileSet" both
  // count as sets.
  return type.find("Set") != std::string::npos;
}

std::string TConvertTypeOptions::GetItemType(const std::string& setType) {
  size_t p = setType.find("Set");
  // Everything before the first "Set": "TableSet" gives "Table"; a name without "Set" gives an
  // empty text.
  return p == std::string::npos ? std::string() : setType.substr(0, p);
}

std::string TConvertTypeOptions::GetItemsNoun(const std::string& sourceType) {
  if (sourceType == "TableSet") return "tables";
  if (sourceType == "MongoCollectionSet") return "collections";
  return "files";
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromConvertType(
    const std::string& convertType) {
  auto o = std::make_unique<TConvertTypeOptions>();
  o->ConvertType = convertType;
  // Splits at the first "To": "TableSetToSelectFileSet" has p = 8, giving SourceType "TableSet"
  // and DestType "SelectFileSet". Without "To" both stay empty.
  size_t p = convertType.find("To");
  if (p != std::string::npos) {
    o->SourceType = convertType.substr(0, p);
    o->DestType = convertType.substr(p + 2);
  }
  return o;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromSessionFileTag(
    const std::string& fileName) {
  std::string bytes;
  if (ReadRegularFile(fileName, bytes) != 0) return nullptr;
  // Lowercasing the whole text lets "[Unload]" or "[UNLOAD]" match the lowercase headers; a header
  // found anywhere in the text counts.
  std::string text = LowerCase(DecodeTextFile(bytes, SystemCodePage()));
  static const char* const kSections[][2] = {{"[load]", "Load"},
                                             {"[unload]", "Unload"},
                                             {"[import]", "Import"},
                                             {"[export]", "Export"},
                                             {"[convert]", "Convert"}};
  // Sections are tried in table order, not file order, so a file holding both [export] and [load]
  // is read as Load.
  for (const auto& s : kSections) {
    if (text.find(s[0]) == std::string::npos) continue;
    auto o = std::make_unique<TConvertTypeOptions>();
    // The section is read under the table's capitalised name, separately from the text search
    // above.
    o->LoadFromFile(fileName, s[1]);
    if (o->SourceType.empty() || o->DestType.empty()) return nullptr;
    return o;
  }
  return nullptr;
}

std::string TConvertTypeOptions::ReadLegacyDestFileType(const std::string& fileName) {
  TIniFile ini(fileName);
  std::string t = ini.ReadString("Unload", "DestType", "");
  // An empty or "SelectFile" DestType falls back to the FileType key, and "CSV" in any case is
  // mapped to the "Txt" format.
  if (t.empty() || t == "SelectFile") t = ini.ReadString("Unload", "FileType", "");
  if (SameText(t, "CSV")) t = "Txt";
  return t;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CompletedCopy(
    const TConvertTypeOptions& options) {
  auto o = std::make_unique<TConvertTypeOptions>();
  o->ConvertType = options.ConvertType;
  o->SourceType = options.SourceType;
  o->DestType = options.DestType;
  o->SourceStoreType = options.SourceStoreType;
  // Only empty fields are filled from ConvertType: for "TableToTxt" with SourceType "Table"
  // already set, only DestType becomes "Txt".
  if (o->SourceType.empty() || o->DestType.empty()) {
    auto derived = FromConvertType(o->ConvertType);
    if (o->SourceType.empty()) o->SourceType = derived->SourceType;
    if (o->DestType.empty()) o->DestType = derived->DestType;
  }
  return o;
}

}  // namespace rowspill
