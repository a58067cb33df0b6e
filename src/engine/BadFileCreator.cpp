#include "engine/BadFileCreator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "services/Log.h"
#include "services/Paths.h"
#include "writers/FileNames.h"

namespace rowspill {

namespace {

// Whether the file can be opened for writing where it is. The probe never
// truncates: an existing file keeps its records until the writer moves it
// to ".bak". A file the probe had to create is removed again so the backup
// step does not keep an empty ".bak" of it.
bool CanCreate(const std::string& fileName) {
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(fileName.c_str());
    return true;
  }
  if (errno != EEXIST) return false;
  fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

TBadFileCreator::TBadFileCreator() : writer_(std::make_unique<TTxtWriter>()) {
  writer_->SetEncoding("UTF-8 + BOM");
}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::Setup(TDataReader& reader) {
  Close();
  reader_ = &reader;
  // The name is worked out when a record is refused: an item without
  // refused records must not depend on the place the file would go.
  fileName_.clear();
  writer_->SetDelimiter(",");
  writer_->SetQuoteChar('"');
  writer_->SetHeader(reader.HasHeaderRow());
  columnCount_ = reader.FieldCount();
  TStringList names;
  for (int i = 0; i < columnCount_; ++i) names.Add(reader.FieldName(i));
  writer_->SetFieldNames(names);
}

void TBadFileCreator::ReportFailure(const std::string& what, const std::string& reason) {
  GlobalLog().Debug(what + reason);
  const std::string where = fileName_.empty() ? std::string("(no file name)") : fileName_;
  TLog::GetLogger("cmdline").Warn("The bad-record file could not be written: " + where + ": " + reason);
}

bool TBadFileCreator::Open() {
  try {
    hasRecords_ = false;
    if (fileName_.empty() && reader_) fileName_ = reader_->GetBadFileName();
    if (!CanCreate(fileName_)) {
      const std::string folder = GetDocumentsFolder() + ProductFolderName + "/";
      ForceDirectories(folder);
      fileName_ = folder + ExtractFileName(fileName_);
    }
    writer_->SetFileName(fileName_);
    writer_->BeforeWork();
    isOpen_ = true;
  } catch (const std::exception& e) {
    ReportFailure("Create bad file error: ", e.what());
  }
  return isOpen_;
}

void TBadFileCreator::WriteRecord() {
  if (!reader_) return;
  if (!isOpen_ && !Open()) return;
  try {
    writer_->StartRecord();
    for (int i = 0; i < columnCount_; ++i) writer_->SetValue(i, reader_->Value(i));
    writer_->Write();
    hasRecords_ = true;
  } catch (const std::exception& e) {
    ReportFailure("Write bad file error: ", e.what());
  }
}

void TBadFileCreator::Close() {
  if (!isOpen_) return;
  isOpen_ = false;
  try {
    writer_->AfterWork();
  } catch (const std::exception& e) {
    GlobalLog().Debug(std::string("Close bad file error: ") + e.what());
  }
}

void TBadFileCreator::EndCreate() {
  Close();
  if (hasRecords_) return;
  // A file left by an earlier run of the item goes; when its place cannot
  // even be worked out there is none to remove.
  try {
    if (fileName_.empty() && reader_) fileName_ = reader_->GetBadFileName();
  } catch (const std::exception& e) {
    GlobalLog().Debug(std::string("Bad file name: ") + e.what());
  }
  if (!fileName_.empty()) std::remove(fileName_.c_str());
}

}  // namespace rowspill
