/*
 * Exposes a chosen subset of Inner's columns: output column k reads the Inner column named by the
 * k-th entry of the index list. SetColumnIndexes parses the list once into columns_, with -1 for
 * entries that are not a non-negative integer. FieldName, Value and FilteredValue map through
 * InnerColumn. InnerColumnSlow raises for a column outside the list, or else parses the entry
 * again. The adapter holds one reader at a time.
 */
#include "rows/PartColumnDataReader.h"

#include "base/Errors.h"
#include "base/StrUtils.h"

namespace rowspill {

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const TStringList* columnIndexes)
    : TFilterDataReader(inner), columnIndexes_(nullptr) {
  SetColumnIndexes(columnIndexes);
}

void TPartColumnDataReader::SetColumnIndexes(const TStringList* columnIndexes) {
  columnIndexes_ = columnIndexes;
  columns_.clear();
  // A null list leaves columns_ empty, so FieldCount is 0.
  if (!columnIndexes_) return;
  columns_.reserve(static_cast<size_t>(columnIndexes_->Count()));
  for (const std::string& entry : *columnIndexes_) {
    // The marker defers the error of a bad entry to the first use of that
    // column.
    const auto v = TryStrToInt(entry);
    // Entries "2", "x", "-1" give columns_ 2, -1, -1.
    columns_.push_back(v && *v >= 0 ? *v : -1);
  }
}

int TPartColumnDataReader::InnerColumnSlow(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size()))
    throw EConvertError("List index out of bounds (" + IntToStr(column) + ")");
  const std::string& entry = (*columnIndexes_)[column];
  // A negative number is passed on: an index outside Inner's columns is
  // Inner's error.
  return StrToInt(entry);
}

std::string TPartColumnDataReader::FieldName(int column) { return InnerReader->FieldName(InnerColumn(column)); }
std::string_view TPartColumnDataReader::Value(int column) { return InnerReader->Value(InnerColumn(column)); }
std::string_view TPartColumnDataReader::FilteredValue(int column) {
  return InnerReader->FilteredValue(InnerColumn(column));
}
// The count of list entries, not Inner's column count.
int TPartColumnDataReader::FieldCount() { return static_cast<int>(columns_.size()); }

TPartColumnDataReader* TPartColumnDataReaderAdapter::CreateReader(TDataReader* inner,
                                                                  const TStringList* columnIndexes) {
  // The previous reader is destroyed before the new one is built; a pointer from an earlier call
  // is no longer valid.
  reader_.reset();
  reader_ = std::make_unique<TPartColumnDataReader>(inner, columnIndexes);
  return reader_.get();
}

}  // namespace rowspill
