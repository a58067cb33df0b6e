// TBadFileCreator: the bad-record file of a convert item: a CSV file in
// UTF-8 with byte order mark that receives, one line each, the plain values
// of the records the writer refused.
//
// Owned by the convert item. Setup binds it to the item's reader (not
// owned) for the item; the file is opened on the first refused record and
// closed, and deleted when it received nothing, by EndCreate. Failures never
// reach the caller: they go to the debug log and the record is lost from the
// bad-record file only; the run's log says where the file could not be
// written. Single thread.
#pragma once

#include <memory>
#include <string>

#include "model/ConvertItem.h"
#include "rows/DataReader.h"
#include "writers/formats/txt/TxtWriter.h"

namespace rowspill {

class TBadFileCreator : public TBadFileCreatorBase {
 public:
  TBadFileCreator();
  ~TBadFileCreator() override;

  // The writer takes "," and the double quote, the reader's header flag and
  // its field names. FileName (the reader's GetBadFileName) is worked out
  // on the first refused record, or at EndCreate to remove an old file.
  void Setup(TDataReader& reader) override;
  void StartCreate() override { hasRecords_ = false; }
  void WriteRecord() override;
  void EndCreate() override;
  void Close() override;
  bool HasRecords() const override { return hasRecords_; }
  std::string FileName() const override { return fileName_; }
  bool IsOpen() const { return isOpen_; }
  int ColumnCount() const { return columnCount_; }
  TTxtWriter& Writer() { return *writer_; }

 private:
  // Opens the file, falling back to the Rowspill folder in the documents
  // folder when the configured place cannot take it; false on failure.
  bool Open();
  // Debug line as the converter's steps log it, and a warning in the run's
  // log that says where the file could not be written.
  void ReportFailure(const std::string& what, const std::string& reason);

  std::string fileName_;
  bool isOpen_ = false;
  bool hasRecords_ = false;
  TDataReader* reader_ = nullptr;
  std::unique_ptr<TTxtWriter> writer_;
  int columnCount_ = 0;
};

}  // namespace rowspill
