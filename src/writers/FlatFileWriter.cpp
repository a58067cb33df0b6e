#include "writers/FlatFileWriter.h"

#include "base/Errors.h"
#include "base/TextCodec.h"

namespace rowspill {

TFlatFileWriter::TFlatFileWriter() = default;

TFlatFileWriter::~TFlatFileWriter() = default;

void TFlatFileWriter::OpenFile() {
  // Reopening finishes the earlier output first, so none of it is dropped.
  CloseFile();
  encoder_.Setup(Encoding(), SystemCodePage());
  ForceFileDir();
  auto file = std::make_unique<TOutputFile>();
  file->Create(RealFileName(), true);
  Stream = std::move(file);
  WriteBOM();
}

void TFlatFileWriter::WriteBOM() {
  if (!IsOpen()) throw EInOutError("Cannot write file \"" + RealFileName() + "\". The file is not open.");
  Stream->Write(ByteOrderMark(Encoding()));
}

void TFlatFileWriter::WriteText(std::string_view text) {
  if (!IsOpen()) throw EInOutError("Cannot write file \"" + RealFileName() + "\". The file is not open.");
  encoder_.Append(text, Stream->Buffer());
  Stream->MaybeFlush();
}

void TFlatFileWriter::CloseFile() {
  if (!Stream) return;
  // Released even when closing fails: the file is closed either way.
  std::unique_ptr<TOutputFile> file = std::move(Stream);
  file->Commit();
}

void TFlatFileWriter::AfterWork() { CloseFile(); }

void TFlatFileWriter::AbandonWork() {
  if (!Stream) return;
  std::unique_ptr<TOutputFile> file = std::move(Stream);
  file->Abandon();
}

}  // namespace rowspill
