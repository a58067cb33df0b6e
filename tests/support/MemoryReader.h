// TMemoryReader: a data reader over rows held in memory, for tests of
// everything that drives readers (the reader chain, convert items, the
// record converter). Like the database reader it counts 0 rows while
// closed; it can be told to report another total, to fail opening or to
// fail reading chosen values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "rows/DataReader.h"

namespace rowspill::test {

using TRows = std::vector<std::vector<std::string>>;

class TMemoryReader : public TDataReader {
 public:
  std::vector<std::string> Names;
  TRows Rows;
  // Answered by TotalRows when set (a failed count is -1).
  std::optional<int> ReportedTotal;
  // Makes FilteredValue raise for the chosen row (1-based) and column.
  std::function<bool(int row, int column)> FailRead;
  // Makes Open raise EConvertError with this text.
  const char* FailOpen = nullptr;
  std::string Desc = "From Table: memory";
  std::string BadFileName = "memory_bad.csv";
  int OpenCount = 0;
  int CloseCount = 0;
  int MaxIndexVisited = 0;

  TMemoryReader() = default;
  TMemoryReader(std::vector<std::string> names, TRows rows) : Names(std::move(names)), Rows(std::move(rows)) {}
  // `rowCount` rows whose values are the column name and the row number ("A1").
  TMemoryReader(std::vector<std::string> names, int rowCount) : Names(std::move(names)) {
    for (int r = 1; r <= rowCount; ++r) {
      std::vector<std::string> row;
      for (const std::string& name : Names) row.push_back(name + IntToStr(r));
      Rows.push_back(std::move(row));
    }
  }

  void Open() override {
    ++OpenCount;
    if (FailOpen) throw EConvertError(FailOpen);
    open_ = true;
    IndexValue = 1;
    MaxIndexVisited = 1;
  }
  void Close() override {
    ++CloseCount;
    open_ = false;
  }
  bool IsOpen() const { return open_; }
  void GotoIndex(int row) override {
    while (IndexValue < row && HasNext()) Next();
  }
  bool HasNext() override { return open_ && IndexValue >= 1 && IndexValue <= static_cast<int>(Rows.size()); }
  void Next() override {
    ++IndexValue;
    if (IndexValue > MaxIndexVisited) MaxIndexVisited = IndexValue;
  }
  std::string FieldName(int column) override { return Names.at(static_cast<size_t>(column)); }
  std::string_view Value(int column) override {
    if (!HasNext()) throw EConvertError("no current row");
    return Rows.at(static_cast<size_t>(IndexValue - 1)).at(static_cast<size_t>(column));
  }
  std::string_view FilteredValue(int column) override {
    if (FailRead && FailRead(IndexValue, column)) throw EConvertError("unreadable value");
    return Value(column);
  }
  int TotalRows() override {
    if (ReportedTotal) return *ReportedTotal;
    return open_ ? static_cast<int>(Rows.size()) : 0;
  }
  int FieldCount() override { return static_cast<int>(Names.size()); }
  std::string GetDesc() override { return Desc; }
  std::string GetBadFileName() override { return BadFileName; }
  std::string ClassName() const override { return "TMemoryReader"; }

 private:
  bool open_ = false;
};

}  // namespace rowspill::test
