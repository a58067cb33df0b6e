// TFlatFileWriter: the common part of the text formats (TXT/CSV/TSV, XML,
// JSON, HTML, SQL): OpenFile starts the output under its temporary name
// (TOutputFile) and writes the encoding's byte order mark; WriteText encodes
// UTF-8 text into a write buffer that reaches the disk in bulk; AfterWork
// flushes and commits: the earlier file becomes ".bak" and the new one takes
// its name. AbandonWork drops the output and leaves the earlier file alone.
//
// Lifecycle: closed after construction, open between BeforeWork (OpenFile)
// and AfterWork or AbandonWork, closed again after either. A write error
// raises EInOutError from the call that hits it (WriteText when a buffer is
// flushed, or AfterWork for the last one and for errors that only closing
// reveals); the output is then unusable and only AbandonWork remains.
// Destroying an open writer abandons its output.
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

  // ForceFileDir; the temporary file of RealFileName created empty and
  // locked; WriteBOM. Raises EInOutError ("I/O error 32" when another export
  // holds the file). A writer still open commits its earlier output first.
  void OpenFile();
  // The byte order mark of Encoding (see ByteOrderMark).
  void WriteBOM();
  // Appends the text in Encoding. REQUIRES: IsOpen().
  void WriteText(std::string_view text);
  // Flushes and commits the file; raises when any byte could not be written
  // (the output is then abandoned and the earlier file kept).
  void AfterWork() override;
  void AbandonWork() override;
  bool IsOpen() const { return Stream != nullptr && Stream->IsOpen(); }
  std::string ClassName() const override { return "TFlatFileWriter"; }

 protected:
  // Commits the file (flush, sync, close, move into place); raises on failure.
  void CloseFile();
  // The open output, for formats that write it in their own way.
  TOutputFile* Output() { return Stream.get(); }

 private:
  std::unique_ptr<TOutputFile> Stream;
  TTextEncoder encoder_;
};

}  // namespace rowspill
