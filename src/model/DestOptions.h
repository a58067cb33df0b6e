// TDestOptions: the base of every destination description. It keeps the
// output column lists (names, date formats, NullIf texts, numeric marks),
// the writer made from the options, and the flags the item map sets when
// several items write into one destination.
//
// Ownership: Writer is owned by the options (SetWriter); FreeWriter and
// releasing the options drop it. In a many-into-one set the writer survives between items.
//
// Shared writer of a set (IsSetMember): WriterPrepared says the writer has
// been made and configured for the current run; WriterOpened says its
// BeforeWork ran and its AfterWork has not yet. The convert item prepares
// the writer when the destination is not a set member, at the first item,
// or when no item of the run has prepared it yet (the first item may have
// failed before reaching it). The record converter calls BeforeWork when
// !IsSetMember || !WriterOpened and then sets WriterOpened; it calls
// AfterWork when !IsSetMember || IsLastItem (for an opened writer) and
// clears WriterOpened; whoever ends a run finishes a writer still opened
// (stop, failure of the last item) exactly once. OutputFailed says an item
// of the run failed after it began writing into the shared output: the
// output is then abandoned, not put in place, so the earlier file is kept
// rather than replaced by one with part of that item's rows.
#pragma once

#include <memory>
#include <string>

#include "base/StringList.h"
#include "model/DataConvertModel.h"
#include "rows/DataWriter.h"

namespace rowspill {

struct TDestColumnInfo {
  std::string Name;
  std::string DateFormat;
  std::string NullIf;
  bool IsNumeric = false;
};

class TDestOptions : public TDataConvertModel {
 public:
  TDestOptions();
  ~TDestOptions() override;

  TStringList DestColumns;     // output column names in output order
  TStringList DateFormats;     // name=format
  TStringList NullIfs;         // name=text
  TStringList NumericColumns;  // names
  bool IsSetMember = false;
  bool IsFirstItem = false;
  bool IsLastItem = false;
  bool WriterPrepared = false;
  bool WriterOpened = false;
  bool OutputFailed = false;

  // The writer made by PrepareWriter; null before and after FreeWriter.
  TDataWriter* Writer() const { return writer_.get(); }

  // DestColumns, DateFormats and NullIfs equal as joined texts
  // (NumericColumns is not compared). Raises EInvalidCast for another class.
  bool Equals(const TDataConvertModel& other) const override;

  // Called once by whoever makes the options, right after construction.
  virtual void InitDestOptions() = 0;
  // Releases Writer; also clears WriterPrepared and WriterOpened.
  virtual void FreeWriter();
  // Makes and configures Writer (subclasses use SetWriter).
  virtual void PrepareWriter() = 0;
  virtual bool CanConvert() const { return true; }
  virtual std::string GetDescription() const = 0;
  virtual std::string GetShortName() const = 0;

  // Refresh, then PrepareWriter.
  void PrepareConvert();

  void ClearColumns();
  void AddColumn(const TDestColumnInfo& info);
  // Keeps the date format only when the destination's date-format matcher
  // accepts the column name.
  void AddMatchedColumn(const TDestColumnInfo& info);
  int ColumnCount() const { return DestColumns.Count(); }
  // Empty text when the column has none or the index is out of range.
  std::string DateFormatOf(int index) const;
  std::string NullIfOf(int index) const;
  bool IsNumericColumn(int index) const;

 protected:
  // Whether the date-format matcher of the destination accepts a column;
  // the base has no matcher and accepts none.
  virtual bool DateMatcherAccepts(const std::string& columnName) const;
  // The options take the writer over.
  void SetWriter(std::unique_ptr<TDataWriter> writer);

 private:
  std::unique_ptr<TDataWriter> writer_;
};

}  // namespace rowspill
