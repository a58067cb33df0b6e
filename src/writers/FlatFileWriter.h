// TFlatFileWriter: the common part of the text formats (TXT/CSV/TSV, XML,
// JSON, HTML, SQL): OpenFile keeps one backup generation of an earlier
// output, creates the file under an exclusive advisory lock and writes the
// encoding's byte order mark; WriteText encodes UTF-8 text into a write
// buffer that reaches the disk in bulk; AfterWork flushes and closes.
//
// Lifecycle: closed after construction, open between BeforeWork (OpenFile)
// and AfterWork, closed again after AfterWork. A write error raises from the
// call that hits it (WriteText when a buffer is flushed, or AfterWork for
// the last one and for errors that only closing reveals). Destroying an open
// writer closes the file without reporting errors: callers that want the
// output call AfterWork.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "writers/FileWriter.h"
#include "writers/OutputFile.h"
#include "writers/TextEncoder.h"

namespace rowspill {

class TFlatFileWriter : public TFileWriter {
 public:
  TFlatFileWriter();
  ~TFlatFileWriter() override;

  // ForceFileDir; RealFileName + ".bak" replaced by the existing file;
  // RealFileName created empty and locked; WriteBOM. Raises EInOutError
  // ("I/O error 32" when another export holds the file).
  void OpenFile();
  // The byte order mark of Encoding (see ByteOrderMark).
  void WriteBOM();
  // Appends the text in Encoding. REQUIRES: IsOpen().
  void WriteText(std::string_view text);
  // Flushes and closes the file; raises when any byte could not be written.
  void AfterWork() override;
  bool IsOpen() const { return Stream != nullptr && Stream->IsOpen(); }
  std::string ClassName() const override { return "TFlatFileWriter"; }

 protected:
  // Closes the file (flush, sync, close); raises on failure.
  void CloseFile();

 private:
  std::unique_ptr<TOutputFile> Stream;
  TTextEncoder encoder_;
};

}  // namespace rowspill
