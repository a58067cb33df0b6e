/*
 * Holds a destination's output column lists and the writer it owns, and answers per-column queries
 * by output position.
 */
#include "model/DestOptions.h"

#include <typeinfo>

#include "base/Errors.h"

namespace rowspill {

TDestOptions::TDestOptions() = default;

// The qualified call runs this class's FreeWriter even where a subclass overrides it.
TDestOptions::~TDestOptions() { TDestOptions::FreeWriter(); }

bool TDestOptions::Equals(const TDataConvertModel& other) const {
  if (typeid(*this) != typeid(other)) throw EInvalidCast();
  const auto& o = static_cast<const TDestOptions&>(other);
  return DestColumns == o.DestColumns && DateFormats == o.DateFormats && NullIfs == o.NullIfs;
}

void TDestOptions::FreeWriter() {
  writer_.reset();
  // Clearing both flags makes the next run prepare and open a writer afresh.
  WriterPrepared = false;
  WriterOpened = false;
}

void TDestOptions::PrepareConvert() {
  Refresh();
  PrepareWriter();
}

void TDestOptions::SetWriter(std::unique_ptr<TDataWriter> writer) {
  writer_ = std::move(writer);
}

void TDestOptions::ClearColumns() {
  DestColumns.Clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumericColumns.Clear();
}

void TDestOptions::AddColumn(const TDestColumnInfo& info) {
  DestColumns.Add(info.Name);
  if (!info.DateFormat.empty()) DateFormats.Add(info.Name + "=" + info.DateFormat);
  if (!info.NullIf.empty()) NullIfs.Add(info.Name + "=" + info.NullIf);
  if (info.IsNumeric) NumericColumns.Add(info.Name);
}

void TDestOptions::AddMatchedColumn(const TDestColumnInfo& info) {
  // The date format is kept only when the matcher accepts the name; the base matcher accepts none,
  // so the base always drops it.
  if (info.DateFormat.empty() || DateMatcherAccepts(info.Name)) return AddColumn(info);
  TDestColumnInfo kept = info;
  kept.DateFormat.clear();
  AddColumn(kept);
}

bool TDestOptions::DateMatcherAccepts(const std::string& columnName) const {
  (void)columnName;
  return false;
}

std::string TDestOptions::DateFormatOf(int index) const {
  if (index < 0 || index >= DestColumns.Count()) return std::string();
  // The index picks the column name, and the name then selects its "name=format" entry; an index
  // outside 0..ColumnCount()-1 gives an empty text.
  return DateFormats.Values(DestColumns[index]);
}

std::string TDestOptions::NullIfOf(int index) const {
  if (index < 0 || index >= DestColumns.Count()) return std::string();
  return NullIfs.Values(DestColumns[index]);
}

bool TDestOptions::IsNumericColumn(int index) const {
  if (index < 0 || index >= DestColumns.Count()) return false;
  // A column is numeric when its name appears in NumericColumns.
  return NumericColumns.IndexOf(DestColumns[index]) >= 0;
}

}  // namespace rowspill
