// TConvertItem: one item of a run: the current source and destination
// options, the session's rows-select and misc options, the reader chain and
// writer prepared from them, and the item's bad-record file. A session owns
// one item and reuses it for every item of a run (ConfigOne, then Prepare,
// overwrite its references).
//
// Ownership: SourceOptions, DestOptions, RowsSelect, Misc and DataWriter are
// not owned. DataReader is the outermost reader of the chain: the row window
// when one was made (owned by the item, released at the next Prepare or with
// the item), otherwise the source options' reader. The bad-record file is
// owned.
//
// The record converter drives it (see TPartRowDataReader for how the end of
// rows must be tested when TotalRows is negative):
//   Prepare; DataReader->Open(); DoAfterDataReaderOpen; BadFileCreator
//   StartCreate ... EndCreate; DataReader->Close().
#pragma once

#include <memory>
#include <string>

#include "rows/DataReader.h"
#include "rows/DataWriter.h"
#include "rows/PartRowDataReader.h"

namespace rowspill {

class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;

// What the item and the record converter need of the bad-record file. The
// engine's TBadFileCreator implements it; the session gets one from its
// object factory when it makes its item.
class TBadFileCreatorBase {
 public:
  virtual ~TBadFileCreatorBase() = default;
  // Takes the reader's bad-file name, header flag, field names and count.
  virtual void Setup(TDataReader& reader) = 0;
  virtual void StartCreate() = 0;
  // Writes the reader's current record (plain values); never raises.
  virtual void WriteRecord() = 0;
  // Close, then delete the file when it received no record.
  virtual void EndCreate() = 0;
  virtual void Close() = 0;
  virtual bool HasRecords() const = 0;
  virtual std::string FileName() const = 0;
};

class TConvertItem {
 public:
  explicit TConvertItem(std::unique_ptr<TBadFileCreatorBase> badFileCreator = nullptr);
  ~TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;

  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  TConvertRowsSelectOptions* RowsSelect = nullptr;
  TConvertMiscOptions* Misc = nullptr;
  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;

  // May be null when no bad-record file was supplied.
  TBadFileCreatorBase* BadFileCreator() const { return badFileCreator_.get(); }
  void SetBadFileCreator(std::unique_ptr<TBadFileCreatorBase> badFileCreator);

  // Points the item at the options of the item being configured. Clears
  // DataReader (and releases a previous row window).
  void Configure(TSourceOptions* source, TDestOptions* dest, TConvertRowsSelectOptions* rowsSelect,
                 TConvertMiscOptions* misc);

  // DestOptions->CanConvert().
  bool ShouldConvert() const;
  // Misc->ErrorsToAllow.
  int ErrorsToAllow() const;
  // Prepares source, destination, reader chain and writer; each step logs
  // its name at debug level to "Global". Raises
  // "Error: Skip rows (<s>) >= Total rows (<t>)" when the reader knows a
  // positive total that the skip reaches.
  void Prepare();
  // Sets up the bad-record file for DataReader, then raises
  // "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d,
  // SourceOptions.OriginColumnCount: %d. " when the writer takes fewer
  // columns than the reader delivers.
  void DoAfterDataReaderOpen();

  // The row window made by the last Prepare, or nullptr.
  TPartRowDataReader* RowWindow() const { return rowWindow_.get(); }

 private:
  std::unique_ptr<TBadFileCreatorBase> badFileCreator_;
  std::unique_ptr<TPartRowDataReader> rowWindow_;
};

}  // namespace rowspill
