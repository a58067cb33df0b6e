/*
 * Implements the reusable run item. Configure points it at one item's options. Prepare builds the
 * source reader, takes a fresh or shared writer, and wraps the reader in a row window when rows
 * are restricted. DoAfterDataReaderOpen then checks the opened reader's column count against the
 * writer's.
 */
#include "model/ConvertItem.h"

#include <algorithm>
#include <cstdint>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "model/ConvertMiscOptions.h"
#include "model/ConvertRowsSelectOptions.h"
#include "model/DestOptions.h"
#include "model/SourceOptions.h"
#include "services/Log.h"

namespace rowspill {

// The bad-record file may be null; BadFileCreator() then returns null and DoAfterDataReaderOpen
// skips its setup.
TConvertItem::TConvertItem(std::unique_ptr<TBadFileCreatorBase> badFileCreator)
    : badFileCreator_(std::move(badFileCreator)) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::SetBadFileCreator(std::unique_ptr<TBadFileCreatorBase> badFileCreator) {
  badFileCreator_ = std::move(badFileCreator);
}

void TConvertItem::Configure(TSourceOptions* source, TDestOptions* dest, TConvertRowsSelectOptions* rowsSelect,
                             TConvertMiscOptions* misc) {
  SourceOptions = source;
  DestOptions = dest;
  RowsSelect = rowsSelect;
  Misc = misc;
  DataReader = nullptr;
  // A window wraps the previous item's reader, so it is released here and no window over that
  // reader carries into the new item.
  rowWindow_.reset();
}

bool TConvertItem::ShouldConvert() const { return DestOptions && DestOptions->CanConvert(); }

// With no misc options the allowance is 0, the same value a new misc object holds.
int TConvertItem::ErrorsToAllow() const { return Misc ? Misc->ErrorsToAllow : 0; }

void TConvertItem::Prepare() {
  // All four references come from Configure; Prepare raises before touching either side when one
  // is missing.
  if (!SourceOptions || !DestOptions || !RowsSelect || !Misc)
    throw EConvertError("TConvertItem.Prepare: the item is not configured");
  TLogger& log = GlobalLog();

  log.Debug("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();

  log.Debug("SourceOptions.DataReader");
  // A repeated Prepare starts the chain over: the old window goes before the source's reader is
  // fetched again.
  rowWindow_.reset();
  DataReader = SourceOptions->DataReader();
  if (!DataReader) throw EConvertError("TConvertItem.Prepare: the source options have no data reader");

  // A many-into-one set writes every item through the writer of the first
  // item that got this far; a failed first item must not leave later items
  // without one.
  TDestOptions& dest = *DestOptions;
  // The destination is prepared anew when it is not in a set, is the set's first item, or no
  // earlier item finished preparing it or left a writer. Example: in a set of three, the first
  // item raises inside PrepareConvert, WriterPrepared stays false, and the second item prepares
  // the writer itself.
  if (!dest.IsSetMember || dest.IsFirstItem || !dest.WriterPrepared || !dest.Writer()) {
    log.Debug("DestOptions.PrepareConvert");
    // Both flags are cleared before PrepareConvert, so a raise inside it leaves WriterPrepared
    // false for the next item to retry.
    dest.WriterPrepared = false;
    dest.WriterOpened = false;
    dest.PrepareConvert();
    dest.WriterPrepared = true;
    log.Debug("DestOptions.DataWriter");
  }
  DataWriter = dest.Writer();
  if (!DataWriter) throw EConvertError("TConvertItem.Prepare: the destination options have no data writer");

  log.Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  // Only a "part" selection gets a window; otherwise DataReader stays the source's own reader.
  if (RowsSelect->IsPart()) {
    const int skip = std::max(RowsSelect->SkipRows, 0);
    const int total = DataReader->TotalRows();
    // Only a positive total can be checked: an unknown (negative) or zero total lets the window
    // find the end itself. Example: SkipRows 10 with 10 total rows raises; with 11 it goes on.
    if (total > 0 && total <= skip)
      throw EConvertError("Error: Skip rows (" + IntToStr(skip) + ") >= Total rows (" + IntToStr(total) + ")");
    // The window's start row is 1-based, one past the skipped rows (SkipRows 10 gives start 11).
    // The sum is taken in 64 bits and capped, so a skip of INT32_MAX gives INT32_MAX instead of
    // overflowing.
    const int start = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(skip) + 1, INT32_MAX));
    rowWindow_ = std::make_unique<TPartRowDataReader>(DataReader, start, RowsSelect->LoadRows);
    // From here on DataReader is the window, while the source options still hold the reader it
    // wraps.
    DataReader = rowWindow_.get();
  }

  // Some writers shape their columns from the source's table structure or from sample rows; each
  // step runs only when the writer asks for it.
  if (DataWriter->NeedInitBySourceTableStruct()) {
    log.Debug("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
  }
  if (DataWriter->NeedReadSourceSample()) {
    log.Debug("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }

  // The descriptions are built only for a debug log that is kept: the
  // source's asks the server for the declared column types.
  if (log.Wants(TLogLevel::Debug)) {
    log.Debug(SourceOptions->GetInfo());
    log.Debug(DestOptions->GetInfo());
    log.Debug(DataReader->GetInfo());
    log.Debug(DataWriter->GetInfo());
  }
}

void TConvertItem::DoAfterDataReaderOpen() {
  if (!DataReader || !DataWriter) throw EConvertError("TConvertItem.DoAfterDataReaderOpen: the item is not prepared");
  // The bad file takes its names and header flag from the reader that was just opened, so it must
  // come after Open and before any record is written.
  if (badFileCreator_) badFileCreator_->Setup(*DataReader);
  const int r = DataReader->FieldCount();
  const int w = DataWriter->GetWriteColumnCount();
  // The writer may take more columns than the reader delivers, never fewer. Example: a reader with
  // 5 fields and a writer with 4 columns raises.
  if (w < r)
    throw EConvertError("ReadColumnCount: " + IntToStr(r) + " > WriteColumnCount: " + IntToStr(w) +
                        ", SourceOptions.SelectedColumnCount: " + IntToStr(SourceOptions->SelectedColumns.Count()) +
                        ", SourceOptions.OriginColumnCount: " + IntToStr(SourceOptions->OriginColumns.Count()) + ". ");
}

}  // namespace rowspill
