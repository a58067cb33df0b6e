#include "writers/FileDestOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "parsing/DateFormatMatcher.h"
#include "writers/FileNames.h"
#include "writers/FileWriter.h"

namespace rowspill {

namespace {
const char* const ParseFieldsError = "TFileDestOptions.LoadFromFile, Parse Fields Error.";

std::vector<std::string> SplitKeepEmpty(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// The "Fields" entries, split at "|". An entry that holds "|" itself (in a
// column name or a NullIf text) is written in double quotes with inner
// quotes doubled; an entry that only begins with a quote but is not closed
// before the next "|" or the end is taken as it stands (older files).
std::vector<std::string> SplitFieldEntries(const std::string& s) {
  std::vector<std::string> entries;
  size_t i = 0;
  for (;;) {
    if (i < s.size() && s[i] == '"') {
      std::string entry;
      size_t j = i + 1;
      bool closed = false;
      while (j < s.size()) {
        if (s[j] == '"') {
          if (j + 1 < s.size() && s[j + 1] == '"') {
            entry += '"';
            j += 2;
            continue;
          }
          closed = j + 1 == s.size() || s[j + 1] == '|';
          break;
        }
        entry += s[j++];
      }
      if (closed) {
        entries.push_back(std::move(entry));
        if (j + 1 >= s.size()) return entries;
        i = j + 2;
        continue;
      }
    }
    size_t at = s.find('|', i);
    if (at == std::string::npos) {
      entries.push_back(s.substr(i));
      return entries;
    }
    entries.push_back(s.substr(i, at - i));
    i = at + 1;
  }
}

std::string QuoteFieldEntry(const std::string& entry) {
  if (entry.find('|') == std::string::npos && (entry.empty() || entry.front() != '"')) return entry;
  std::string out = "\"";
  for (char c : entry) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}
}  // namespace

TFileDestOptions::TFileDestOptions(const std::string& formatName)
    : TFileDestOptions(formatName, NewFileExportOptions(formatName)) {}

TFileDestOptions::TFileDestOptions(const std::string& formatName, std::unique_ptr<TFileExportOptions> exportOptions)
    : formatName_(formatName), exportOptions_(std::move(exportOptions)) {
  if (!exportOptions_) throw EConvertError("TFileDestOptions: no format options for " + formatName);
}

TFileDestOptions::~TFileDestOptions() = default;

std::string TFileDestOptions::FieldsText() const {
  std::string text;
  for (int i = 0; i < DestColumns.Count(); ++i) {
    const std::string& name = DestColumns[i];
    if (i > 0) text += '|';
    text += QuoteFieldEntry(name + "##" + DateFormats.Values(name) + "#" + NullIfs.Values(name));
  }
  return text;
}

void TFileDestOptions::SetFieldsText(const std::string& value) {
  std::string text = Trim(value);
  if (text.empty()) return;
  std::vector<TDestColumnInfo> columns;
  for (const std::string& entry : SplitFieldEntries(text)) {
    std::vector<std::string> pieces = SplitKeepEmpty(entry, '#');
    if (pieces.size() < 4) throw EConvertError(ParseFieldsError);
    // A "#" inside a column name makes more pieces: the last two are always
    // the date format and the NullIf text, the one before them the unused
    // field, and everything in front of it is the name.
    size_t n = pieces.size();
    TDestColumnInfo info;
    for (size_t k = 0; k + 3 < n; ++k) {
      if (k > 0) info.Name += '#';
      info.Name += pieces[k];
    }
    info.DateFormat = pieces[n - 2];
    info.NullIf = pieces[n - 1];
    columns.push_back(std::move(info));
  }
  ClearColumns();
  for (const auto& c : columns) AddColumn(c);
}

void TFileDestOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  FileOptions.SaveToIni(ini, section);
  exportOptions_->SaveToIni(ini, section);
  std::string fields = FieldsText();
  // Reading an INI value drops one pair of enclosing quotes; a value that
  // begins and ends with the same quote gets a pair to spare.
  if (fields.size() >= 2 && (fields.front() == '"' || fields.front() == '\'') && fields.back() == fields.front())
    fields = fields.front() + fields + fields.back();
  ini.WriteString(section, "Fields", fields);
}

void TFileDestOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  FileOptions.LoadFromIni(ini, section);
  exportOptions_->FileName = FileOptions.DestFile;
  exportOptions_->LoadFromIni(ini, section);
  SetFieldsText(ini.ReadString(section, "Fields", ""));
}

bool TFileDestOptions::Equals(const TDataConvertModel& other) const {
  if (!TDestOptions::Equals(other)) return false;
  const auto& o = dynamic_cast<const TFileDestOptions&>(other);
  return FileOptions.Equals(o.FileOptions) && typeid(*exportOptions_) == typeid(*o.exportOptions_) &&
         exportOptions_->Equals(*o.exportOptions_);
}

void TFileDestOptions::PrepareWriter() {
  TFileExportOptions& ex = *exportOptions_;
  ex.FileName = FileOptions.DestFile;
  ex.CreateWriter();
  auto* writer = dynamic_cast<TFileWriter*>(ex.Writer());
  if (!writer) throw EInvalidCast();
  writer->SetFileName(FileOptions.DestFile, FileOptions.ExpandMacros);
  writer->SetEncoding(FileOptions.Encoding);
  TTableStruct& st = ex.DestTableStruct();
  st.SetColumnNames(DestColumns);
  st.DateFormats.Assign(DateFormats);
  st.NullIfs.Assign(NullIfs);
  st.NumericColumns.Assign(NumericColumns);
  ex.ConfigWriter();
  SetWriter(ex.TakeWriter());
}

std::string TFileDestOptions::GetDescription() const {
  return "File: " + FileOptions.DestFile + " " + exportOptions_->GetDesc();
}

std::string TFileDestOptions::GetShortName() const { return ExtractFileName(FileOptions.DestFile); }

bool TFileDestOptions::DateMatcherAccepts(const std::string&) const { return true; }

std::string TFileDestOptions::MatchColumnFormat(const std::string& columnName, int columnIndex,
                                                const TSampleRows& rows) {
  // Made per call: the structure replaces its parser when its type changes.
  TFileDateFormatMatcher matcher(&exportOptions_->DestTableStruct().DateParser());
  return matcher.MatchColumnFormat(columnName, static_cast<std::size_t>(columnIndex), rows);
}

}  // namespace rowspill
