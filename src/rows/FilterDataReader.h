// TFilterDataReader: the forwarding base of readers that wrap another reader
// (the row window, the column subset). Every operation is answered by Inner,
// except GetInfo (a nested block naming the wrapper, then Inner's info),
// Reopen/OpenFirst (the base behaviour: they call this reader's Open, which
// forwards to Inner's Open) and TotalRowsUnknown (the base answer, false).
//
// Ownership: Inner is NOT owned. It must outlive the wrapper; closing or
// releasing the wrapper never closes or releases Inner. A wrapper holds no
// row state of its own, so opening, advancing and closing it is opening,
// advancing and closing Inner. Errors of Inner pass through unchanged.
#pragma once

#include <string>
#include <string_view>

#include "rows/DataReader.h"

namespace rowspill {

class TFilterDataReader : public TDataReader {
 public:
  // REQUIRES: inner != nullptr.
  explicit TFilterDataReader(TDataReader* inner);

  TDataReader* Inner() const { return InnerReader; }

  int Index() const override;
  std::string GetPosition() const override;
  bool HasHeaderRow() const override;
  // "FilterDataReader class " + ClassName() + "\r\n" + " " + Inner's GetInfo.
  std::string GetInfo() override;
  void Open() override;
  void Close() override;
  void Abandon() override { InnerReader->Abandon(); }
  void GotoIndex(int row) override;
  bool HasNext() override;
  void Next() override;
  std::string FieldName(int column) override;
  std::string_view Value(int column) override;
  std::string_view FilteredValue(int column) override;
  int TotalRows() override;
  int FieldCount() override;
  std::string GetDesc() override;
  std::string GetBadFileName() override;
  std::string ClassName() const override { return "TFilterDataReader"; }

 protected:
  TDataReader* InnerReader;
};

}  // namespace rowspill
