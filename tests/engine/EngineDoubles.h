// Test doubles of the engine's collaborators: display controls that keep
// what they were shown (the in-memory reader and the recording writer come
// from tests/support).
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
#include "support/MemoryReader.h"
#include "support/RecordingWriter.h"

namespace rowspill::test {

using TRows = std::vector<std::vector<std::string>>;

// A progress bar double: besides holding max and position, it keeps every position it was given,
// in order, so tests can check the steps.
class TFakeBar : public TProgressBarControl {
 public:
  void SetMax(int max) override { MaxValue = max; }
  int Max() const override { return MaxValue; }
  void SetPosition(int position) override {
    PositionValue = position;
    Positions.push_back(position);
  }
  int Position() const override { return PositionValue; }
  // Stays 100 until SetMax is called.
  int MaxValue = 100;
  int PositionValue = 0;
  std::vector<int> Positions;
};

class TFakeText : public TTextControl {
 public:
  void SetText(const std::string& text) override {
    TextValue = text;
    // Counts every call, including calls that set the same text again.
    ++SetCount;
  }
  std::string Text() const override { return TextValue; }
  void SetToolTip(const std::string& text) override { ToolTip = text; }
  void SetTextColor(TColor color) override { Color = color; }
  std::string TextValue;
  std::string ToolTip;
  // Stays empty until SetTextColor is called, so a test can tell "never colored" apart from any
  // color.
  std::optional<TColor> Color;
  int SetCount = 0;
};

// Keeps the added lines in order; Clear empties them.
class TFakeLines : public TLinesControl {
 public:
  void Clear() override { Lines.clear(); }
  void AddLine(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

class TFakeGrid : public TGridControl {
 public:
  // Makes one row per name, each with `columns` empty cells and the name in nameColumn. For
  // example, TFakeGrid(3, {"a", "b"}, 1) gives rows {"", "a", ""} and {"", "b", ""}.
  TFakeGrid(int columns, std::vector<std::string> names, int nameColumn = 0) : columns_(columns) {
    for (auto& n : names) {
      cells_.emplace_back(static_cast<size_t>(columns));
      cells_.back()[static_cast<size_t>(nameColumn)] = n;
    }
  }
  int RowCount() const override { return static_cast<int>(cells_.size()); }
  int ColumnCount() const override { return columns_; }
  // Takes the column before the row; at() throws std::out_of_range for a cell outside the grid.
  std::string Cell(int column, int row) const override {
    return cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  }
  void SetCell(int column, int row, const std::string& text) override {
    cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
  }
  TColumnKind ColumnKind(int column) const override {
    auto it = Kinds.find(column);
    // Columns with no entry in Kinds are Text.
    return it == Kinds.end() ? TColumnKind::Text : it->second;
  }
  bool HasChoice(int column, const std::string& text) const override {
    auto it = Choices.find(column);
    return it != Choices.end() && it->second.count(text) > 0;
  }
  void AddChoice(int column, const std::string& text) override { Choices[column].insert(text); }
  void SetCellColorer(TCellColorer colorer) override { Colorer = std::move(colorer); }

  // Not part of the control interface: it applies the colorer set by the code under test to the
  // cell's current text, or returns nullopt when no colorer was set.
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
