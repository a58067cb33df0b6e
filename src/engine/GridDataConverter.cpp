/*
 * Moves each record of one convert item from the item's data reader to its data writer, column by
 * column, inside the record loop of TIterativeConverter. Init takes the item's reader, writer and
 * bad file and opens the reader. StartConvert opens the writer, only once for a shared
 * destination. EndConvert finishes the writer, for a shared set only at its last item. Finish
 * always runs: it ends the bad file, abandons a failed output and closes the reader. Items of a
 * many-into-one set share state through the TDestOptions flags WriterOpened, OutputFailed and
 * IsLastItem.
 */
#include "engine/GridDataConverter.h"

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "model/ConvertItem.h"
#include "model/DestOptions.h"
#include "rows/DataReader.h"
#include "rows/DataWriter.h"
#include "services/Log.h"

namespace rowspill {

namespace {

void LogStep(const char* text) { GlobalLog().Debug(text); }

// Characters of UTF-8 text (continuation bytes not counted).
size_t CharLength(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TDestOptions* TGridDataConverter::SharedDest() const {
  TDestOptions* dest = Item ? Item->DestOptions : nullptr;
  return dest && dest->IsSetMember ? dest : nullptr;
}

// The per-item pointers and flags are reset before anything can throw, so a Finish after a failed
// Init never touches the previous item's reader or bad file.
void TGridDataConverter::Init() {
  Reader = nullptr;
  Writer = nullptr;
  BadFile = nullptr;
  badFileStarted_ = false;
  writing_ = false;
  ColumnCount = 0;
  if (!Item) throw EConvertError("TGridDataConverter.Init: no convert item");

  LogStep("TGridDataConverter.Init ConvertItem.Prepare");
  Item->Prepare();
  LogStep("TGridDataConverter.Init DataReader");
  Reader = Item->DataReader;
  if (!Reader) throw EConvertError("TGridDataConverter.Init: the convert item has no data reader");
  LogStep("TGridDataConverter.Init DataWriter");
  Writer = Item->DataWriter;
  if (!Writer) throw EConvertError("TGridDataConverter.Init: the convert item has no data writer");
  LogStep("TGridDataConverter.Init BadFileCreator");
  // May be null; every later use checks it.
  BadFile = Item->BadFileCreator();
  MaxErrors = Item->ErrorsToAllow();

  Status().SourceDesc = Reader->GetDesc();
  Status().DestDesc = Writer->GetDesc();
  GlobalLog().Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");

  LogStep("TGridDataConverter.Init DataReader.Open");
  // FieldCount is read only after the reader is open and DoAfterDataReaderOpen has run.
  Reader->Open();
  LogStep("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  Item->DoAfterDataReaderOpen();
  if (BadFile) {
    LogStep("TGridDataConverter.Init BadFileCreator.StartCreate");
    BadFile->StartCreate();
    // Set only once StartCreate has returned, so Finish calls EndCreate only for a bad file that
    // was started.
    badFileStarted_ = true;
  }
  ColumnCount = Reader->FieldCount();
}

void TGridDataConverter::CalcTotalRows() {
  Status().TotalRows = Reader->TotalRows();
  GlobalLog().Debug("CalcTotalRows: " + IntToStr(Status().TotalRows));
}

bool TGridDataConverter::TotalRowsUnknown() { return Reader->TotalRowsUnknown() || Status().TotalRows < 0; }

void TGridDataConverter::StartConvert() {
  // The base step fetches the total and raises OnStart before the writer is opened.
  TIterativeConverter::StartConvert();
  try {
    TDestOptions* dest = Item->DestOptions;
    // A standalone item, or an item with no destination options, always calls BeforeWork. In a
    // shared set only the first item does; the later ones find WriterOpened and join the open
    // writer.
    if (!dest || !dest->IsSetMember || !dest->WriterOpened) {
      LogStep("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      Writer->BeforeWork();
      if (dest) dest->WriterOpened = true;
    }
    // Set only after the writer is open. Finish uses it to tell a shared item that may have
    // written rows from one that failed earlier.
    writing_ = true;
    LogStep("TGridDataConverter.StartConvert DataReader.GotoIndex");
    Reader->GotoIndex(1);
    LogStep("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    // The error is put in the status before rethrowing; Execute then runs Finish.
    HandleRecordError(e.what());
    throw;
  }
}

void TGridDataConverter::EndConvert() {
  TDestOptions* dest = Item->DestOptions;
  const bool shared = dest && dest->IsSetMember;
  // A standalone item always finishes its writer. In a shared set of three items, items 1 and 2
  // skip this block and item 3 finishes the writer.
  if (!shared || (dest->IsLastItem && dest->WriterOpened)) {
    if (shared && dest->OutputFailed) {
      // What an earlier item left incomplete never replaces the last good
      // file.
      try {
        // With abandon set on a set member, FinishWriter calls AbandonWork and throws, so
        // AfterWork below is never reached and the item fails.
        FinishWriter(*dest, true);
      } catch (const std::exception& e) {
        HandleRecordError(e.what());
        throw;
      }
    }
    LogStep("TGridDataConverter.EndConvert DataWriter.AfterWork");
    // Finished exactly once, even when finishing fails.
    if (dest) dest->WriterOpened = false;
    try {
      Writer->AfterWork();
    } catch (const std::exception& e) {
      HandleRecordError(e.what());
      throw;
    }
  }
  LogStep("TGridDataConverter.EndConvert Done");
  if (BadFile && BadFile->HasRecords())
    HandleRecordError("Please see the Bad File: " + BadFile->FileName() + ".");
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::FinishSharedWriter() {
  // Does nothing without a shared destination. It abandons rather than finishes when an earlier
  // item marked the output failed.
  if (TDestOptions* dest = SharedDest()) FinishWriter(*dest, dest->OutputFailed);
}

void TGridDataConverter::FinishWriter(TDestOptions& destOptions, bool abandon) {
  TDestOptions* dest = &destOptions;
  // After the flag is cleared, a second call returns here.
  if (!dest->WriterOpened) return;
  dest->WriterOpened = false;
  // The destination's own writer, shared by the set, is preferred over this item's writer.
  TDataWriter* writer = dest->Writer() ? dest->Writer() : Writer;
  if (!writer) return;
  if (abandon) {
    LogStep("TGridDataConverter.Finish DataWriter.AbandonWork");
    writer->AbandonWork();
    // Only a set member throws, so the item that closes the set fails with the reason; a
    // standalone item abandons quietly.
    if (dest->IsSetMember)
      throw EConvertError("The output was not replaced, because an item of this run failed: " + writer->GetDesc());
    return;
  }
  LogStep("TGridDataConverter.EndConvert DataWriter.AfterWork");
  writer->AfterWork();
}

void TGridDataConverter::Finish() {
  if (BadFile && badFileStarted_) BadFile->EndCreate();
  badFileStarted_ = false;
  TDestOptions* dest = Item ? Item->DestOptions : nullptr;
  // ItemFailed is set by Execute when any step threw.
  if (dest && ItemFailed()) {
    if (dest->IsSetMember) {
      // Rows of this item may be in the shared output already; an item that
      // failed before writing (a missing table) leaves it sound.
      if (writing_) dest->OutputFailed = true;
    } else
      // The output of a failed item is dropped: the earlier file stays.
      FinishWriter(*dest, true);
  }
  // A shared output whose last item failed is finished here (abandoned).
  if (dest && dest->WriterOpened && dest->IsSetMember && dest->IsLastItem) {
    // When the last item succeeded, EndConvert has already cleared WriterOpened and this does
    // nothing. An error here is only put in the status, because Finish must not replace the error
    // Execute rethrows.
    try {
      FinishWriter(*dest, dest->OutputFailed);
    } catch (const std::exception& e) {
      HandleRecordError(e.what());
    }
  }
  if (Reader) {
    // A stopped run does not wait for the rest of the source's rows.
    if (IsStopped()) Reader->Abandon();
    Reader->Close();
  }
}

bool TGridDataConverter::HasNext() { return Reader->HasNext(); }

void TGridDataConverter::Next() { Reader->Next(); }

// Returns 0 when Init failed before taking the reader, for example when HandleRecordError reports
// that failure.
int TGridDataConverter::RecordIndex() { return Reader ? Reader->Index() : 0; }

// The reading flag records which side threw. If the reader fails on column 2, ReadError counts the
// record. If SetValue fails, SetValueError counts it. Either way the early return skips Write. An
// EInOutError from SetValue fails the whole item instead.
void TGridDataConverter::ConvertOneRecord() {
  TDataReader& reader = *Reader;
  TDataWriter& writer = *Writer;
  writer.StartRecord();
  const int columns = ColumnCount;
  int i = 0;
  bool reading = true;
  std::string_view value;
  try {
    for (; i < columns; ++i) {
      reading = true;
      value = reader.FilteredValue(i);
      reading = false;
      writer.SetValue(i, value);
    }
  } catch (const std::exception& e) {
    if (!reading && dynamic_cast<const EInOutError*>(&e)) {
      HandleRecordError(e.what());
      throw;
    }
    if (reading) {
      GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + IntToStr(i) + ")");
      ReadError(e);
    } else {
      GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + IntToStr(i) + ")");
      SetValueError(i, value, e);
    }
    return;
  }
  try {
    writer.Write();
  } catch (const EInOutError& e) {
    // The rows buffered with this one are lost with the output: the item
    // fails, it is not one refused record.
    HandleRecordError(e.what());
    throw;
  } catch (const std::exception& e) {
    const int errors = Status().ErrorCount;
    // ErrorCount is read before WriteError increments it. Errors 0 to 19 are logged one by one,
    // the 21st write error logs a single note, and later ones log nothing here.
    if (errors < 20)
      GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + reader.GetPosition() + ": " +
                        e.what());
    else if (errors == 20)
      GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    WriteError(e);
  }
}

void TGridDataConverter::ReadError(const std::exception& e) {
  ++Status().ErrorCount;
  HandleError("Read Data Error, at: " + Reader->GetPosition(), e);
}

void TGridDataConverter::SetValueError(int column, std::string_view value, const std::exception& e) {
  ++Status().ErrorCount;
  std::string name;
  try {
    // The field name is best effort: it stays empty when FieldName throws.
    name = Reader->FieldName(column);
  } catch (const std::exception&) {
  }
  HandleError("Set Value Error, at " + Reader->GetPosition() + ", Col: " + IntToStr(column) + " [" + name + "]" +
                  ", Value: " + std::string(value),
              e);
  // Set-value and write errors go to the bad file; read errors do not.
  if (BadFile) BadFile->WriteRecord();
}

void TGridDataConverter::WriteError(const std::exception& e) {
  ++Status().ErrorCount;
  std::string text = "Write Data Error, at: " + Reader->GetPosition() + "\r\n";
  for (int i = 0; i < ColumnCount; ++i) {
    std::string value;
    try {
      // Every column of the failed record is listed. Its Length is the character count of the
      // trimmed value, so "héllo" reports 5.
      value = Trim(Reader->Value(i));
    } catch (const std::exception&) {
    }
    text += "Col: " + IntToStr(i) + "  Value: " + value + "  Length: " + IntToStr(static_cast<int64_t>(CharLength(value))) +
            "\r\n";
  }
  HandleError(std::move(text), e);
  if (BadFile) BadFile->WriteRecord();
}

void TGridDataConverter::HandleError(std::string text, const std::exception& e) {
  Status().LastError = std::move(text) + "\r\n" + e.what();
  Status().RaiseError();
  // LoggedErrors runs from 0 to 4, so at most 5 record errors per item reach the error log;
  // StartConvert resets the count.
  if (LoggedErrors <= 4) {
    GlobalLog().Error(e.what());
    ++LoggedErrors;
  }
}

void TGridDataConverter::HandleRecordError(const std::string& message) {
  // The record index comes from the reader and is 0 when there is none.
  Status().LastError = "On record index " + IntToStr(RecordIndex()) + ", " + message;
  Status().RaiseError();
  GlobalLog().Error(message);
}

}  // namespace rowspill
