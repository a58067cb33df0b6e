// Test doubles of the engine's collaborators: a reader over rows held in
// memory, a writer that records what it was given (and refuses on demand),
// and display controls that keep what they were shown.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "engine/DisplayControls.h"
#include "model/TableStruct.h"
#include "rows/DataReader.h"
#include "rows/DataWriter.h"

namespace rowspill::test {

using TRows = std::vector<std::vector<std::string>>;

class TVectorReader : public TDataReader {
 public:
  TVectorReader(std::vector<std::string> names, TRows rows) : names_(std::move(names)), rows_(std::move(rows)) {}

  void Open() override {
    ++OpenCount;
    if (FailOpen) throw EConvertError(FailOpen);
    IndexValue = 1;
    open_ = true;
  }
  void Close() override {
    ++CloseCount;
    open_ = false;
  }
  void GotoIndex(int row) override {
    while (IndexValue < row) Next();
  }
  bool HasNext() override { return open_ && IndexValue <= static_cast<int>(rows_.size()); }
  void Next() override { ++IndexValue; }
  std::string FieldName(int column) override { return names_.at(static_cast<size_t>(column)); }
  std::string_view Value(int column) override { return rows_.at(static_cast<size_t>(IndexValue - 1)).at(static_cast<size_t>(column)); }
  std::string_view FilteredValue(int column) override {
    if (FailRead && FailRead(IndexValue, column)) throw EConvertError("unreadable value");
    return Value(column);
  }
  int TotalRows() override { return ReportedTotal ? *ReportedTotal : static_cast<int>(rows_.size()); }
  int FieldCount() override { return static_cast<int>(names_.size()); }
  std::string GetDesc() override { return Desc; }
  std::string GetBadFileName() override { return BadFileName; }
  std::string ClassName() const override { return "TVectorReader"; }
  bool IsOpen() const { return open_; }

  std::optional<int> ReportedTotal;
  std::function<bool(int row, int column)> FailRead;
  const char* FailOpen = nullptr;
  std::string Desc = "From Table: dbo.Orders";
  std::string BadFileName;
  int OpenCount = 0;
  int CloseCount = 0;

 private:
  std::vector<std::string> names_;
  TRows rows_;
  bool open_ = false;
};

// Records every call; refuses values or records when told to.
class TRecordingWriter : public TDataWriter {
 public:
  explicit TRecordingWriter(std::vector<std::string> names = {}) {
    for (auto& n : names) names_.Add(n);
  }
  const TStringList& GetFieldNames() const override { return names_; }
  void InitBySourceTableStruct(TTableStruct& tableStruct) override {
    if (tableStruct.ColumnNames.Count() > 0) names_ = tableStruct.ColumnNames;
  }
  void BeforeWork() override {
    Calls.push_back("BeforeWork");
    if (FailBeforeWork) throw EInOutError(FailBeforeWork);
  }
  void AfterWork() override {
    Calls.push_back("AfterWork");
    if (FailAfterWork) throw EInOutError(FailAfterWork);
  }
  void StartRecord() override { current_.clear(); }
  void SetValue(int index, std::string_view value) override {
    if (RefuseValue && RefuseValue(value)) throw EConvertError("refused value " + std::string(value));
    if (static_cast<int>(current_.size()) <= index) current_.resize(static_cast<size_t>(index) + 1);
    current_[static_cast<size_t>(index)] = std::string(value);
  }
  void Write() override {
    if (RefuseWrite && RefuseWrite(current_)) throw EConvertError("refused record");
    Records.push_back(current_);
  }
  std::string GetDesc() const override { return Desc; }
  std::string ClassName() const override { return "TRecordingWriter"; }

  std::vector<std::string> Calls;
  TRows Records;
  std::function<bool(std::string_view)> RefuseValue;
  std::function<bool(const std::vector<std::string>&)> RefuseWrite;
  const char* FailBeforeWork = nullptr;
  const char* FailAfterWork = nullptr;
  std::string Desc = "To File: /out/orders.csv";

 private:
  TStringList names_;
  std::vector<std::string> current_;
};

class TFakeBar : public TProgressBarControl {
 public:
  void SetMax(int max) override { MaxValue = max; }
  int Max() const override { return MaxValue; }
  void SetPosition(int position) override {
    PositionValue = position;
    Positions.push_back(position);
  }
  int Position() const override { return PositionValue; }
  int MaxValue = 100;
  int PositionValue = 0;
  std::vector<int> Positions;
};

class TFakeText : public TTextControl {
 public:
  void SetText(const std::string& text) override {
    TextValue = text;
    ++SetCount;
  }
  std::string Text() const override { return TextValue; }
  void SetToolTip(const std::string& text) override { ToolTip = text; }
  void SetTextColor(TColor color) override { Color = color; }
  std::string TextValue;
  std::string ToolTip;
  std::optional<TColor> Color;
  int SetCount = 0;
};

class TFakeLines : public TLinesControl {
 public:
  void Clear() override { Lines.clear(); }
  void AddLine(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

class TFakeGrid : public TGridControl {
 public:
  TFakeGrid(int columns, std::vector<std::string> names, int nameColumn = 0) : columns_(columns) {
    for (auto& n : names) {
      cells_.emplace_back(static_cast<size_t>(columns));
      cells_.back()[static_cast<size_t>(nameColumn)] = n;
    }
  }
  int RowCount() const override { return static_cast<int>(cells_.size()); }
  int ColumnCount() const override { return columns_; }
  std::string Cell(int column, int row) const override {
    return cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  }
  void SetCell(int column, int row, const std::string& text) override {
    cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
  }
  TColumnKind ColumnKind(int column) const override {
    auto it = Kinds.find(column);
    return it == Kinds.end() ? TColumnKind::Text : it->second;
  }
  bool HasChoice(int column, const std::string& text) const override {
    auto it = Choices.find(column);
    return it != Choices.end() && it->second.count(text) > 0;
  }
  void AddChoice(int column, const std::string& text) override { Choices[column].insert(text); }
  void SetCellColorer(TCellColorer colorer) override { Colorer = std::move(colorer); }

  std::optional<TColor> ColorOf(int column, int row) const {
    if (!Colorer) return std::nullopt;
    return Colorer(column, row, Cell(column, row));
  }

  std::map<int, TColumnKind> Kinds;
  std::map<int, std::set<std::string>> Choices;
  TCellColorer Colorer;

 private:
  int columns_;
  std::vector<std::vector<std::string>> cells_;
};

}  // namespace rowspill::test
