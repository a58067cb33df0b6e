/*
 * Gives every option object file-level save and load over its own INI section, plus equality and a
 * class description.
 */
#include "model/DataConvertModel.h"

#include <typeinfo>

#include "base/Errors.h"
#include "base/IniFile.h"

namespace rowspill {

void TDataConvertModel::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  SaveToIni(ini, section);
  // The INI object is written to disk only here; LoadFromFile never writes.
  ini.UpdateFile();
}

void TDataConvertModel::LoadFromFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  LoadFromIni(ini, section);
}

bool TDataConvertModel::Equals(const TDataConvertModel& other) const {
  if (typeid(*this) != typeid(other)) throw EInvalidCast();
  // Both objects save into fresh in-memory INI objects under the same section "X", so they are
  // equal exactly when they write the same keys and values in the same order.
  TIniFile a, b;
  SaveToIni(a, "X");
  other.SaveToIni(b, "X");
  return a.GetText() == b.GetText();
}

std::string TDataConvertModel::GetInfo() const { return "DataConvertModel class " + ClassName(); }

}  // namespace rowspill
