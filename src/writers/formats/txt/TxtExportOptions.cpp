/*
 * Persists the delimited text export choices in an ini section and turns them into a configured
 * TTxtWriter. LoadFromIni reads each "Dest" key first and falls back to the older unprefixed key.
 * FileType is taken from a "FileType" key or from the "DestType" name, and only feeds
 * GetDefaultExt. CreateWriter must run before ConfigWriter, which casts the current writer and
 * copies every choice into it.
 */
#include "writers/formats/txt/TxtExportOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "writers/formats/txt/TxtWriter.h"

namespace rowspill {

void TTxtExportOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "DestDelimiter", Delimiter);
  ini.WriteString(section, "DestQuotedBy", QuotedBy);
  ini.WriteString(section, "DestQuotedNumber", BoolToStr(QuotedNumber));
  ini.WriteString(section, "DestHeader", BoolToStr(Header));
  ini.WriteString(section, "DestTrailing", BoolToStr(Trailing));
  ini.WriteString(section, "DestReplaceCRLF", BoolToStr(ReplaceCRLF));
}

void TTxtExportOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  Delimiter = ini.ReadString(section, "DestDelimiter", "");
  // An empty new key falls back to the old one; when both are empty the delimiter stays empty.
  if (Delimiter.empty()) Delimiter = ini.ReadString(section, "Delimiter", "");
  QuotedBy = ini.ReadString(section, "DestQuotedBy", "");
  if (QuotedBy.empty()) QuotedBy = ini.ReadString(section, "QuotedBy", "");
  // Older sessions kept these without the "Dest" prefix: a value still at
  // its default under the new key defers to the old key.
  QuotedNumber = ini.ReadBool(section, "DestQuotedNumber", true);
  // Example: DestQuotedNumber "0" gives false and the old key is never read. A missing or "-1"
  // DestQuotedNumber reads QuotedNumber, so an old "0" still yields false.
  if (QuotedNumber) QuotedNumber = ini.ReadBool(section, "QuotedNumber", true);
  Header = ini.ReadBool(section, "DestHeader", false);
  if (!Header) Header = ini.ReadBool(section, "Header", false);
  Trailing = ini.ReadBool(section, "DestTrailing", false);
  if (!Trailing) Trailing = ini.ReadBool(section, "Trailing", false);
  ReplaceCRLF = ini.ReadBool(section, "DestReplaceCRLF", true);
  if (ReplaceCRLF) ReplaceCRLF = ini.ReadBool(section, "ReplaceCRLF", true);
  FileType = LowerCase(ini.ReadString(section, "FileType", ""));
  if (FileType.empty()) {
    // Example: "CsvSet" gives "csv". A missing DestType takes "TxtSet" and gives "txt". A DestType
    // without "Set" leaves FileType empty, and GetDefaultExt then returns "txt".
    std::string destType = ini.ReadString(section, "DestType", "TxtSet");
    size_t set = destType.find("Set");
    FileType = set == std::string::npos ? std::string() : LowerCase(destType.substr(0, set));
  }
}

void TTxtExportOptions::AssignFrom(const TFileExportOptions& other) {
  // Restoring FileType after the base copy keeps this object's default extension whatever the base
  // copy does.
  std::string fileType = FileType;
  TFileExportOptions::AssignFrom(other);
  FileType = std::move(fileType);
}

void TTxtExportOptions::CreateWriter() { SetWriter(std::make_unique<TTxtWriter>()); }

void TTxtExportOptions::ConfigWriter() {
  auto* w = dynamic_cast<TTxtWriter*>(Writer());
  // A writer of another class, or no writer at all, raises EInvalidCast instead of being
  // configured.
  if (!w) throw EInvalidCast();
  w->SetDelimiterName(Delimiter);
  // "None" becomes an empty quote, which the writer takes as no quoting.
  w->SetQuote(QuotedBy == "None" ? std::string() : QuotedBy);
  w->SetHeader(Header);
  w->SetTrailing(Trailing);
  w->SetQuotedNumber(QuotedNumber);
  w->SetReplaceCRLF(ReplaceCRLF);
}

std::string TTxtExportOptions::GetDefaultExt() const { return FileType.empty() ? "txt" : FileType; }

}  // namespace rowspill
