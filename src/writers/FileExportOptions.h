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

#include <functional>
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

  // Copies the option values of another object of the same class; raises
  // EInvalidCast for another class.
  virtual void AssignFrom(const TFileExportOptions& other) = 0;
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
// "Excel", ...). The session object factory installs its own maker at
// start-up so that options are made by registered class name; until then
// the built-in maker knows the delimited text types.
using TFileExportOptionsMaker = std::function<std::unique_ptr<TFileExportOptions>(const std::string& destType)>;
void SetFileExportOptionsMaker(TFileExportOptionsMaker maker);
// Raises EConvertError "Can not find class type: U<T>ExportOptions.T<T>ExportOptions"
// for a type nobody knows.
std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destType);

}  // namespace rowspill
