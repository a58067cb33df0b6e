// TRecordingWriter: a data writer that keeps every record and call it gets,
// for tests of what drives writers (convert items, the record converter).
// It can be told to refuse values or records and to fail opening or
// closing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/StringList.h"
#include "model/TableStruct.h"
#include "rows/DataWriter.h"

namespace rowspill::test {

class TRecordingWriter : public TDataWriter {
 public:
  explicit TRecordingWriter(const std::vector<std::string>& names = {}) {
    for (const std::string& n : names) Names.Add(n);
  }

  TStringList Names;
  std::vector<std::string> Calls;  // "BeforeWork", "AfterWork", "AbandonWork"
  std::vector<std::vector<std::string>> Records;
  std::vector<std::string> Current;
  bool NeedSample = false;
  // Names given before the first item stay; otherwise every item's table
  // replaces them.
  bool KeepNames = false;
  int InitCount = 0;
  TSampleRows SampleSeen;
  std::string TableSeen;
  std::function<bool(std::string_view)> RefuseValue;
  std::function<bool(const std::vector<std::string>&)> RefuseWrite;
  // An output I/O error (a full disk) on the records it picks.
  std::function<bool(const std::vector<std::string>&)> FailWriteIo;
  const char* FailBeforeWork = nullptr;  // EInOutError texts
  const char* FailAfterWork = nullptr;
  std::string Desc = "To File: memory";

  const TStringList& GetFieldNames() const override { return Names; }
  void InitBySourceTableStruct(TTableStruct& tableStruct) override {
    ++InitCount;
    TableSeen = tableStruct.Table;
    if (KeepNames && !Names.Empty()) return;
    if (tableStruct.ColumnNames.Count() > 0) Names.Assign(tableStruct.ColumnNames);
  }
  bool NeedReadSourceSample() const override { return NeedSample; }
  void ReadSourceSample(const TSampleRows& rows) override { SampleSeen = rows; }
  void BeforeWork() override {
    Calls.push_back("BeforeWork");
    if (FailBeforeWork) throw EInOutError(FailBeforeWork);
  }
  void AfterWork() override {
    Calls.push_back("AfterWork");
    if (FailAfterWork) throw EInOutError(FailAfterWork);
  }
  void AbandonWork() override { Calls.push_back("AbandonWork"); }
  void StartRecord() override { Current.clear(); }
  void SetValue(int index, std::string_view value) override {
    if (RefuseValue && RefuseValue(value)) throw EConvertError("refused value " + std::string(value));
    if (static_cast<int>(Current.size()) <= index) Current.resize(static_cast<size_t>(index) + 1);
    Current[static_cast<size_t>(index)] = std::string(value);
  }
  void Write() override {
    if (RefuseWrite && RefuseWrite(Current)) throw EConvertError("refused record");
    if (FailWriteIo && FailWriteIo(Current)) throw EInOutError("Cannot write file \"" + Desc + "\". No space left on device");
    Records.push_back(Current);
  }
  std::string GetDesc() const override { return Desc; }
  std::string ClassName() const override { return "TRecordingWriter"; }
};

}  // namespace rowspill::test
