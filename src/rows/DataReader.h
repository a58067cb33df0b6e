// TDataReader: the interface of every row source. The record converter, the
// bad-record file and the source sampling all pull rows through it.
//
// Rows are 1-based (Index), columns 0-based. Every value crosses the
// interface as text: Value/FilteredValue return a view that stays valid
// until the next call of Next, GotoIndex, Close or Open on the same reader
// (readers keep the current row's text in buffers they reuse, so reading a
// value allocates nothing). A NULL value is empty text.
//
// Lifecycle: created closed with Index 0; Open runs the source, sets Index
// to 1 and stands on the first row (HasNext is false at once for an empty
// result); Next advances; GotoIndex only moves forward; Close ends the pass;
// a closed reader can be opened again, which runs the source anew.
// One thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace rowspill {

class TDataReader {
 public:
  virtual ~TDataReader() = default;

  virtual int Index() const { return IndexValue; }
  // " Row " + the row number (begins with a blank).
  virtual std::string GetPosition() const;
  virtual bool HasHeaderRow() const { return HeaderRow; }
  // "DataReader class " + class name + "\r\n" + " Desc: " + GetDesc().
  virtual std::string GetInfo();
  virtual void Open() = 0;
  virtual void Close() = 0;
  // The rows not read yet are not wanted (the run was stopped): a reader
  // of a live result drops it instead of reading it to its end. Close
  // still follows.
  virtual void Abandon() {}
  // Any thread: makes a read under way on the reader's own thread fail
  // soon (someone is waiting to close). The base does nothing.
  virtual void Interrupt() {}
  virtual void Reopen() { Open(); }
  // Opens for a sample of the first n rows; the base ignores n.
  virtual void OpenFirst(int n);
  // Moves forward until Index() equals row.
  virtual void GotoIndex(int row) = 0;
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual std::string FieldName(int column) = 0;
  virtual std::string_view Value(int column) = 0;
  // The text to export; the base returns Value.
  virtual std::string_view FilteredValue(int column) { return Value(column); }
  // Rows the reader will deliver; -1 when the count failed (unknown).
  virtual int TotalRows() = 0;
  virtual int FieldCount() = 0;
  virtual bool TotalRowsUnknown() { return false; }
  virtual std::string GetDesc() = 0;
  virtual std::string GetBadFileName() = 0;
  // The class name as the code spells it ("TUniDBReader").
  virtual std::string ClassName() const = 0;

 protected:
  bool HeaderRow = false;
  int IndexValue = 0;
};

}  // namespace rowspill
