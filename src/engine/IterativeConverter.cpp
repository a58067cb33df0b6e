/*
 * Runs one convert item: Execute calls Init, StartConvert, the record loop and EndConvert, then
 * Finish whether those succeeded or threw. Subclasses supply every step, and the status raises
 * start, progress, message and end events.
 */
#include "engine/IterativeConverter.h"

#include <exception>

#include "base/StrUtils.h"
#include "services/Log.h"

namespace rowspill {

bool TIterativeConverter::Execute() {
  step_ = nullptr;
  RecordCount = 0;
  itemFailed_ = false;
  try {
    Init();
    StartConvert();
    RecordLoop();
    EndConvert();
  } catch (...) {
    itemFailed_ = true;
    // The step's error is what the caller must see; a second failure while
    // cleaning up only reaches the debug log.
    try {
      Finish();
    } catch (const std::exception& e) {
      GlobalLog().Debug(std::string("Finish after error: ") + e.what());
    }
    throw;
  }
  Finish();
  return true;
}

void TIterativeConverter::StartConvert() {
  ClearStopped();
  LoggedErrors = 0;
  CalcTotalRows();
  totalUnknown_ = TotalRowsUnknown();
  status_.Start();
}

void TIterativeConverter::EndConvert() {
  if (!IsStopped()) status_.AdjustTotal();
  status_.Finish();
}

bool TIterativeConverter::ShouldStop() {
  if (IsStopped()) return true;
  // With MaxErrors 5, the loop stops once the sixth error is counted; 0 or less never stops it.
  if (MaxErrors > 0 && status_.ErrorCount > MaxErrors) {
    status_.Message = "Maxinum error count (" + IntToStr(MaxErrors) + ") exceeded. ";
    GlobalLog().Info(status_.Message);
    status_.RaiseMessage();
    return true;
  }
  // With a known total of 100, the loop ends when RecordIndex reaches 101.
  return !totalUnknown_ && RecordIndex() > status_.TotalRows;
}

void TIterativeConverter::RecordLoop() {
  RecordCount = 0;
  step_ = "HasNext";
  while (HasNext() && !ShouldStop()) {
    step_ = "ConvertOneRecord";
    ConvertOneRecord();
    step_ = "DoAfterConvertOneRecord";
    // Errors are subtracted from the 1-based record number and the result is clamped at zero.
    const int converted = RecordIndex() - status_.ErrorCount;
    status_.Converted = converted > 0 ? converted : 0;
    status_.RaiseProgress();
    if (idle_) idle_();
    step_ = "Next";
    Next();
    ++RecordCount;
  }
}

}  // namespace rowspill
