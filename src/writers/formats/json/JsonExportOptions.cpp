/*
 * Saves the JSON layout and array name to an ini section and loads them back. Compares two option
 * objects by layout alone. Passes both settings and the destination table structure to a
 * TJsonWriter. ConfigWriter casts the current writer, so CreateWriter must have installed one
 * first.
 */
#include "writers/formats/json/JsonExportOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "writers/formats/json/JsonWriter.h"

namespace rowspill {

void TJsonExportOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "JsonFormat", JsonFormat);
  ini.WriteString(section, "ArrayName", ArrayName);
}

void TJsonExportOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  // An absent key falls back to "Array With Name", the same value as the field's initialiser.
  JsonFormat = ini.ReadString(section, "JsonFormat", "Array With Name");
  ArrayName = ini.ReadString(section, "ArrayName", "");
}

bool TJsonExportOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TJsonExportOptions*>(&other);
  // Comparing with options of another format throws EInvalidCast instead of returning false.
  if (!o) throw EInvalidCast();
  return JsonFormat == o->JsonFormat;
}

void TJsonExportOptions::CreateWriter() { SetWriter(std::make_unique<TJsonWriter>()); }

void TJsonExportOptions::ConfigWriter() {
  auto* w = dynamic_cast<TJsonWriter*>(Writer());
  // Throws when no writer is set or it is not a TJsonWriter.
  if (!w) throw EInvalidCast();
  w->SetJsonFormat(JsonFormat);
  w->SetArrayName(ArrayName);
  w->SetDestTableStruct(&DestTableStruct());
}

}  // namespace rowspill
