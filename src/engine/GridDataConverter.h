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
// last item; FinishSharedWriter finishes a writer left open when a run ends
// early. A failed AfterWork fails the item (the output is incomplete).
//
// An item that fails abandons its output (AbandonWork), so the earlier file
// stays in place. An item of a shared output that fails after it began
// writing marks the output failed (part of its rows may be in it); the
// shared output is then abandoned where it would have been finished, and
// that finishing item fails with the reason.
// Output I/O errors from the writer end the item as failed; they are never
// counted as refused records.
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
  // AfterWork (or AbandonWork when `abandon`) of the destination's writer when it is open; the writer counts as finished
  // even when that fails.
  void FinishWriter(TDestOptions& dest, bool abandon);
  void ReadError(const std::exception& e);
  void SetValueError(int column, std::string_view value, const std::exception& e);
  void WriteError(const std::exception& e);
  void HandleError(std::string text, const std::exception& e);
  void HandleRecordError(const std::string& message);

  bool badFileStarted_ = false;
  // The item has opened (or joined) its output and may have written to it.
  bool writing_ = false;
};

}  // namespace rowspill
