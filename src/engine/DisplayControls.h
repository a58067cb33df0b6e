// The display elements that the progress monitors and batch outputers drive:
// a progress bar, single-line texts, the run view's text area and the item
// grid. The engine links no window toolkit; the interface implements these
// over its widgets, tests over plain memory.
//
// Monitors and outputers never own a control: the run view that binds them
// keeps every control alive for as long as the monitor or outputer lives.
// All calls happen on the thread that runs the export.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rowspill {

// An RGB colour, 0xRRGGBB.
using TColor = std::uint32_t;

inline constexpr TColor clRed = 0xFF0000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x808000;
inline constexpr TColor clBlue = 0x0000FF;

class TProgressBarControl {
 public:
  virtual ~TProgressBarControl() = default;
  // A maximum of 0 shows a busy bar (the total is unknown).
  virtual void SetMax(int max) = 0;
  virtual int Max() const = 0;
  // Shows the position at once; callers keep it within 0 .. Max().
  virtual void SetPosition(int position) = 0;
  virtual int Position() const = 0;
};

// A label: one line of text with an optional tool tip.
class TTextControl {
 public:
  virtual ~TTextControl() = default;
  // Shows the text at once.
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetToolTip(const std::string& text) = 0;
  virtual void SetTextColor(TColor color) = 0;
};

// The run view's text area: a growing list of lines.
class TLinesControl {
 public:
  virtual ~TLinesControl() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& line) = 0;
};

// The item grid of a multi-item run: one row per item, cells of text.
// Rows and columns are 0-based and count data cells only.
class TGridControl {
 public:
  enum class TColumnKind { Text, Button, List };
  // Gives the text colour of a cell, or nothing for the default colour.
  using TCellColorer = std::function<std::optional<TColor>(int column, int row, const std::string& text)>;

  virtual ~TGridControl() = default;
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
  virtual TColumnKind ColumnKind(int column) const = 0;
  // For list columns: whether the text is one of the column's choices, and
  // adding a choice.
  virtual bool HasChoice(int column, const std::string& text) const = 0;
  virtual void AddChoice(int column, const std::string& text) = 0;
  // Installs the function that colours cell texts; an empty function
  // removes it. The grid repaints affected cells itself.
  virtual void SetCellColorer(TCellColorer colorer) = 0;
};

}  // namespace rowspill
