// TDataWriter: the contract of every output format. The record converter
// drives it: InitBySourceTableStruct (when NeedInitBySourceTableStruct),
// ReadSourceSample (when NeedReadSourceSample), BeforeWork, then per record
// StartRecord, SetValue for each output column, Write, and finally
// AfterWork, or AbandonWork when the item failed. AfterWork is where files
// are finished and put in place: a failure there must raise (the output is
// incomplete). AbandonWork drops an unfinished output and leaves any earlier
// file where it was; it never raises.
//
// Output I/O errors (EInOutError from BeforeWork, SetValue, Write or
// AfterWork) are not record errors: they end the item as failed.
//
// SetValue's view is only valid during the call; a writer that needs the
// text later copies it into its own buffer. A NULL value arrives as empty
// text; binary values as upper-case hexadecimal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/StringList.h"

namespace rowspill {

class TTableStruct;

class TDataWriter {
 public:
  virtual ~TDataWriter() = default;

  // The name of the source table of the item being written.
  std::string TableName;

  // Output column names in output order.
  virtual const TStringList& GetFieldNames() const = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void AbandonWork() {}
  virtual void StartRecord() {}
  virtual void SetValue(int index, std::string_view value) { (void)index, (void)value; }
  virtual void Write() {}
  virtual std::string GetDesc() const { return std::string(); }
  virtual bool NeedInitBySourceTableStruct() const { return true; }
  virtual void InitBySourceTableStruct(TTableStruct& tableStruct) { (void)tableStruct; }
  virtual bool NeedReadSourceSample() const { return false; }
  // Up to ten rows, each a list of value texts in source column order.
  virtual void ReadSourceSample(const std::vector<std::vector<std::string>>& rows) { (void)rows; }
  // The class name as the code spells it ("TTxtWriter").
  virtual std::string ClassName() const = 0;

  // "DataWriter class " + class name + "\r\n" + " Desc: " + GetDesc().
  std::string GetInfo() const { return "DataWriter class " + ClassName() + "\r\n" + " Desc: " + GetDesc(); }
  int GetWriteColumnCount() const { return GetFieldNames().Count(); }
};

}  // namespace rowspill
