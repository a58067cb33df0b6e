// TTxtExportOptions: the choices of a delimited text export (TXT, CSV, TSV):
// delimiter (a name such as "TAB" or "WHITESPACE", or the text itself),
// quote ("None" for no quoting), header, trailing delimiter, quoting of
// numbers and line-break replacement. Keys "DestDelimiter", "DestQuotedBy",
// "DestQuotedNumber", "DestHeader", "DestTrailing", "DestReplaceCRLF"
// (booleans written "-1"/"0"); the older keys without "Dest" are read as
// fallbacks. FileType ("txt", "csv", "tsv") only gives the default extension
// and is never written.
#pragma once

#include <string>

#include "writers/FileExportOptions.h"

namespace rowspill {

class TTxtExportOptions : public TFileExportOptions {
 public:
  std::string Delimiter;
  std::string QuotedBy;
  bool QuotedNumber = true;
  bool Header = false;
  bool Trailing = false;
  bool ReplaceCRLF = true;
  std::string FileType;

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TTxtExportOptions"; }

  // Copies what the options save: Delimiter, QuotedBy and the four booleans;
  // FileType stays (it is never saved, and loading would derive it anew).
  void AssignFrom(const TFileExportOptions& other) override;
  // A new TTxtWriter.
  void CreateWriter() override;
  void ConfigWriter() override;
  // FileType, or "txt" when it is empty.
  std::string GetDefaultExt() const override;
};

}  // namespace rowspill
