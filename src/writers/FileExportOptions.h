// TFileExportOptions: the base of every per-format options class (TXT/CSV/
// TSV, Excel, XML, JSON, HTML, SQL). It makes the format's writer, passes
// its option values to it and holds the destination's table structure
// (column names, date formats, NullIf texts, numeric marks) that the file
// destination copies in before the writer is configured.
//
// Ownership: the options own DestTableStruct for their whole life, and own
// the writer from CreateWriter until the destination takes it (TakeWriter);
// after that Writer() is null and the destination releases the writer.
#pragma once

#include <memory>
#include <string>

#include "model/DataConvertModel.h"
#include "model/TableStruct.h"
#include "rows/DataWriter.h"

namespace rowspill {

class TFileExportOptions : public TDataConvertModel {
 public:
  TFileExportOptions();
  ~TFileExportOptions() override;

  // The output file name, set by the destination before the writer is made.
  std::string FileName;

  TDataWriter* Writer() const { return writer_.get(); }
  // Hands the writer over to its destination.
  std::unique_ptr<TDataWriter> TakeWriter() { return std::move(writer_); }
  TTableStruct& DestTableStruct() { return *destTableStruct_; }
  const TTableStruct& DestTableStruct() const { return *destTableStruct_; }

  // Copies the option values of another object of the same class by loading
  // what it saves, so an option is copied as soon as it is saved and loaded;
  // raises EInvalidCast for another class. Values that do not survive a save
  // and a load (blanks or matching quotes at both ends) copy as they would
  // through a session file.
  virtual void AssignFrom(const TFileExportOptions& other);
  // Makes the format's writer and keeps it in Writer().
  virtual void CreateWriter() = 0;
  // Passes the option values to Writer(). REQUIRES: Writer() != nullptr.
  virtual void ConfigWriter() = 0;
  // The table name of the current item (default element, array and table
  // names of some formats).
  virtual void SetTableName(const std::string& name) { (void)name; }
  virtual std::string GetDesc() const { return std::string(); }
  // A file-name proposal of the format; no format makes one.
  virtual std::string GetFileNameHint() const { return std::string(); }
  // The default file extension without the dot.
  virtual std::string GetDefaultExt() const { return std::string(); }

 protected:
  void SetWriter(std::unique_ptr<TDataWriter> writer) { writer_ = std::move(writer); }

 private:
  std::unique_ptr<TDataWriter> writer_;
  std::unique_ptr<TTableStruct> destTableStruct_;
};

// Makes the format options of a destination type ("Txt", "Csv", "Tsv",
// "Excel", ...): the options of the format the list in
// writers/formats/FileFormats.h gives for it. Raises EConvertError "Can not
// find class type: U<T>ExportOptions.T<T>ExportOptions" (T the format's name)
// for a type no format answers to or a format without options yet.
std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destType);

}  // namespace rowspill
