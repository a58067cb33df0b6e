// TPartColumnDataReader: the column subset over another reader. Output
// column i is Inner column ColumnIndexes[i]; entries are decimal 0-based
// indexes of Inner, in output order, in any order, possibly leaving columns
// out. FieldCount is the number of entries; everything else forwards to
// Inner (see TFilterDataReader).
//
// Ownership: neither Inner nor the column list is owned. The list is the
// source options' selected-column list; it is parsed once, when it is given
// (constructor or SetColumnIndexes), so reading a value costs one array
// lookup. REQUIRES: call SetColumnIndexes again after changing the list.
//
// An entry that is not a decimal integer raises EConvertTextError
// ("'<text>' is not a valid integer value") when that output column is
// first asked for (FieldName, Value or FilteredValue), not when the list is
// set; a column index outside Inner's columns is Inner's error.
//
// TPartColumnDataReaderAdapter holds the current subset reader (owned). Its
// CreateReader releases the one it held and makes a new one over the given
// reader and list; releasing the adapter releases the reader it holds.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/StringList.h"
#include "rows/FilterDataReader.h"

namespace rowspill {

class TPartColumnDataReader : public TFilterDataReader {
 public:
  // REQUIRES: columnIndexes != nullptr and outlives the reader.
  TPartColumnDataReader(TDataReader* inner, const TStringList* columnIndexes);

  const TStringList* ColumnIndexes() const { return columnIndexes_; }
  void SetColumnIndexes(const TStringList* columnIndexes);

  std::string FieldName(int column) override;
  std::string_view Value(int column) override;
  std::string_view FilteredValue(int column) override;
  int FieldCount() override;
  std::string ClassName() const override { return "TPartColumnDataReader"; }

  // Inner's column for output column i; raises for a non-numeric entry or
  // an output column outside the list.
  int InnerColumn(int column) const {
    if (static_cast<unsigned>(column) < columns_.size() && columns_[column] >= 0) return columns_[column];
    return InnerColumnSlow(column);
  }

 private:
  int InnerColumnSlow(int column) const;

  const TStringList* columnIndexes_;
  // Parsed entries; a negative value marks an entry to be resolved by
  // InnerColumnSlow (not a number, or itself negative).
  std::vector<int> columns_;
};

class TPartColumnDataReaderAdapter {
 public:
  // Releases the subset reader held so far, then makes, keeps and returns a
  // new one over `inner` with `columnIndexes` (neither owned).
  TPartColumnDataReader* CreateReader(TDataReader* inner, const TStringList* columnIndexes);
  TPartColumnDataReader* Current() const { return reader_.get(); }

 private:
  std::unique_ptr<TPartColumnDataReader> reader_;
};

}  // namespace rowspill
