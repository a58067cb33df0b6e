/*
 * Keeps a source's column selection and turns it into the reader and table structure a conversion
 * uses. The selection is stored 1-based in the ini file and held 0-based in memory. PrepareConvert
 * sets the order: Refresh rereads OriginColumns and a ten-row sample, an invalid selection is
 * replaced by all columns, and the table structure is rebuilt before the subclass configures its
 * reader. DataReader then hands out either the raw reader or a column subset over it.
 */
#include "model/SourceOptions.h"

#include <algorithm>
#include <exception>

#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "services/Log.h"

namespace rowspill {

namespace {
constexpr int SampleRowCount = 10;
}  // namespace

TSourceOptions::TSourceOptions() { TSourceOptions::CreateTableStruct(); }

TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  std::vector<std::string> columns;
  columns.reserve(static_cast<size_t>(SelectedColumns.Count()));
  for (const std::string& entry : SelectedColumns) {
    auto v = TryStrToInt(entry);
    // Example: entries "0","2" are written as "1|3"; an entry that is not a number is written as
    // it stands.
    columns.push_back(v ? IntToStr(static_cast<int64_t>(*v) + 1) : entry);
  }
  ini.WriteString(section, "Columns", JoinList(columns, "|"));
  ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  MapColumns = ini.ReadBool(section, "MapColumns", false);
  SelectedColumns.Clear();
  const std::string columns = ini.ReadString(section, "Columns", "");
  if (Trim(columns).empty()) return;
  for (const std::string& part : SplitList(columns, "|")) {
    auto v = TryStrToInt(Trim(part));
    // Zero or a negative number fails like text does, because the stored numbers are 1-based.
    if (!v || *v < 1) {
      // A damaged selection cannot be trusted in part; all columns is what
      // an empty selection means.
      GlobalLog().Warn("Columns value ignored, not a list of column numbers: " + columns);
      SelectedColumns.Clear();
      return;
    }
    SelectedColumns.Add(IntToStr(*v - 1));
  }
}

void TSourceOptions::Refresh() {
  OriginColumns.Clear();
  SampleRows.clear();
  tableStruct_->Clear();
  if (!rawReader_) return;
  ConfigSampleReader();
  TDataReader& reader = *rawReader_;
  reader.OpenFirst(SampleRowCount);
  try {
    const int total = reader.TotalRows();
    const int n = reader.FieldCount();
    for (int i = 0; i < n; ++i) OriginColumns.Add(reader.FieldName(i));
    // An unknown total (-1) still samples what is there: the sample is what
    // date and number detection of the writers rely on.
    const int limit = total < 0 ? SampleRowCount : std::min(total, SampleRowCount);
    // Row 0 is read where OpenFirst leaves the reader, and each later row first advances it;
    // HasNext ends the loop early. Example: a total of 3 gives a limit of 3, and an unknown total
    // gives 10.
    for (int k = 0; k < limit; ++k) {
      if (k > 0) reader.Next();
      if (!reader.HasNext()) break;
      std::vector<std::string> row;
      row.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) row.emplace_back(reader.Value(i));
      SampleRows.push_back(std::move(row));
    }
  } catch (...) {
    try {
      reader.Close();
    } catch (const std::exception& e) {
      GlobalLog().Debug("Close sample reader error: " + std::string(e.what()));
    }
    throw;
  }
  reader.Close();
}

std::string TSourceOptions::GetInfo() const {
  return TDataConvertModel::GetInfo() + "\r\n" + "Source:" + GetDescription();
}

void TSourceOptions::CreateTableStruct() { tableStruct_ = std::make_unique<TTableStruct>(); }

TDataReader* TSourceOptions::DataReader() {
  if (!rawReader_) return nullptr;
  // The raw reader delivers every column in source order; anything else
  // (fewer columns, or the same columns reordered) needs the subset.
  bool identity = SelectedColumns.Count() == OriginColumns.Count();
  // Example: with three source columns, "0","1","2" returns the raw reader, while "0","2" or
  // "1","0","2" gets the subset.
  for (int i = 0; identity && i < SelectedColumns.Count(); ++i) {
    auto v = TryStrToInt(SelectedColumns[i]);
    identity = v && *v == i;
  }
  if (identity) return rawReader_.get();
  return columnAdapter_.CreateReader(rawReader_.get(), &SelectedColumns);
}

void TSourceOptions::UpdateTableStruct() {
  TStringList names;
  std::vector<int> indexes;
  for (const std::string& entry : SelectedColumns) {
    auto v = TryStrToInt(entry);
    // Invalid entries are skipped in both lists, so names and indexes stay paired entry by entry.
    if (!v || *v < 0 || *v >= OriginColumns.Count()) continue;
    names.Add(OriginColumns[*v]);
    indexes.push_back(*v);
  }
  tableStruct_->SetColumnNames(names, std::move(indexes));
}

void TSourceOptions::CheckSelectedColumns() {
  for (const std::string& entry : SelectedColumns) {
    auto v = TryStrToInt(entry);
    // One bad entry drops the whole selection, and PrepareConvert then selects every column.
    if (!v || *v < 0 || *v >= OriginColumns.Count()) {
      SelectedColumns.Clear();
      return;
    }
  }
}

void TSourceOptions::PrepareConvert() {
  BeforePrepare();
  Refresh();
  // Refresh must run first, because the check and the default selection both depend on the freshly
  // read OriginColumns.
  CheckSelectedColumns();
  if (SelectedColumns.Empty())
    for (int i = 0; i < OriginColumns.Count(); ++i) SelectedColumns.Add(IntToStr(i));
  UpdateTableStruct();
  ConfigDataReader();
}

std::vector<int> TSourceOptions::SelectedColumnIndexes() const {
  std::vector<int> indexes;
  for (const std::string& entry : SelectedColumns)
    if (auto v = TryStrToInt(entry)) indexes.push_back(*v);
  return indexes;
}

TStringList TSourceOptions::SelectedColumnNames() const {
  TStringList names;
  for (int i : SelectedColumnIndexes())
    if (i >= 0 && i < OriginColumns.Count()) names.Add(OriginColumns[i]);
  return names;
}

}  // namespace rowspill
