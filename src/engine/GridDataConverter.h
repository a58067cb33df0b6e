// TGridDataConverter: the record converter of this system. It moves the
// rows of the session's current convert item from the item's reader chain
// to its writer, with the error allowance, the bad-record file and the
// status events.
//
// Item is the session's convert item (not owned, set by the executor);
// Reader, Writer and BadFile are the item's (not owned), taken at Init.
// One converter serves every item of a run.
//
// Shared writer of a many-into-one set: BeforeWork runs for the first item
// that reaches it (the destination's WriterOpened flag), AfterWork at the
// last item, also when that item fails; FinishSharedWriter finishes a
// writer left open when a run ends early. A failed AfterWork fails the item
// (the output is incomplete).
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/IterativeConverter.h"

namespace rowspill {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TBadFileCreatorBase;

class TGridDataConverter : public TIterativeConverter {
 public:
  TConvertItem* Item = nullptr;
  int ColumnCount = 0;
  TDataReader* Reader = nullptr;
  TDataWriter* Writer = nullptr;
  TBadFileCreatorBase* BadFile = nullptr;

  // Finishes the shared writer of the item's destination when it is still
  // open (the run ended before its last item did). Raises the writer's
  // error; the writer counts as finished either way.
  void FinishSharedWriter();

 protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Finish() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool TotalRowsUnknown() override;
  void CalcTotalRows() override;
  int RecordIndex() override;

 private:
  TDestOptions* SharedDest() const;
  // AfterWork of the destination's writer when it is open; the writer
  // counts as finished even when that fails.
  void FinishWriter(TDestOptions& dest);
  void ReadError(const std::exception& e);
  void SetValueError(int column, std::string_view value, const std::exception& e);
  void WriteError(const std::exception& e);
  void HandleError(std::string text, const std::exception& e);
  void HandleRecordError(const std::string& message);

  bool badFileStarted_ = false;
};

}  // namespace rowspill
