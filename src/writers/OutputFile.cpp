#include "writers/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Errors.h"
#include "base/FileIO.h"

namespace rowspill {

namespace {

// The message for a file that another export holds: the text under which a
// sharing violation is reported, so the user gets the "close the file" hint.
const char* const LockedMessage = "I/O error 32";

std::string SysText(int err) { return std::strerror(err); }

// Closes a descriptor when it goes out of scope (used while opening).
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

bool TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

TOutputFile::~TOutputFile() {
  // What was written before an unwinding error still reaches the file, as
  // it would have without the buffer; errors can no longer be reported.
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const EInOutError&) {
  }
  Abandon();
}

void TOutputFile::Fail(const std::string& what, int err) {
  throw EInOutError(what + " \"" + fileName_ + "\". " + SysText(err));
}

void TOutputFile::Create(const std::string& fileName, bool backup) {
  fileName_ = fileName;
  buffer_.clear();
  buffer_.reserve(FlushSize + FlushSize / 2);

  // Hold the lock of the existing file while it is moved aside, so an export
  // still writing it is never disturbed and never loses its output.
  FdGuard old;
  struct stat st;
  bool exists = ::stat(fileName.c_str(), &st) == 0;
  // A folder of that name is never moved aside as a "backup".
  if (exists && S_ISDIR(st.st_mode)) Fail("Cannot create file", EISDIR);
  if (backup && exists) {
    old.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (old.fd < 0) Fail("Cannot open file", errno);
    if (!TryLock(old.fd)) throw EInOutError(LockedMessage);
    std::string bak = fileName + ".bak";
    if (::unlink(bak.c_str()) != 0 && errno != ENOENT)
      throw EInOutError("Cannot delete file \"" + bak + "\". " + SysText(errno));
    if (::rename(fileName.c_str(), bak.c_str()) != 0)
      throw EInOutError("Cannot rename file \"" + fileName + "\" to \"" + bak + "\". " + SysText(errno));
  }

  // No O_TRUNC: the file is emptied only once the lock is ours.
  FdGuard file;
  file.fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file.fd < 0) Fail("Cannot create file", errno);
  if (!TryLock(file.fd)) throw EInOutError(LockedMessage);
  if (::ftruncate(file.fd, 0) != 0) Fail("Cannot create file", errno);
  fd_ = file.fd;
  file.fd = -1;
  written_ = kicked_ = 0;
}

void TOutputFile::Flush() {
  if (fd_ < 0) throw EInOutError("Cannot write file \"" + fileName_ + "\". The file is not open.");
  if (int err = WriteAll(fd_, buffer_)) {
    buffer_.clear();
    Fail("Cannot write file", err);
  }
  written_ += buffer_.size();
  buffer_.clear();
  // Start writing back what is written so far, so the sync at Close only
  // waits for the tail instead of the whole file. Failures show at Close.
  if (written_ - kicked_ >= WritebackChunk) {
    ::sync_file_range(fd_, static_cast<off_t>(kicked_), static_cast<off_t>(written_ - kicked_),
                      SYNC_FILE_RANGE_WRITE);
    kicked_ = written_;
  }
}

void TOutputFile::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    Abandon();
    throw;
  }
  int fd = fd_;
  fd_ = -1;
  // Some file systems report a failed write only here (delayed allocation,
  // network shares): an unchecked close would report a lost tail as success.
  if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    int err = errno;
    ::close(fd);
    Fail("Cannot write file", err);
  }
  if (::close(fd) != 0) Fail("Cannot write file", errno);
}

void TOutputFile::Abandon() {
  buffer_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace rowspill
