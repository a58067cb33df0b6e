#include "writers/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/FileNameSanitizer.h"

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

enum class TPathKind { Missing, Regular, Folder, Special };

TPathKind KindOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return TPathKind::Missing;
  if (S_ISREG(st.st_mode)) return TPathKind::Regular;
  return S_ISDIR(st.st_mode) ? TPathKind::Folder : TPathKind::Special;
}

// A symbolic link at the output path is written through, as a plain open
// would: the file it points to is the one replaced.
std::string ResolveLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out = real;
  std::free(real);
  return out;
}

// Whether another export holds the existing output. Opened without blocking
// and only when it is a regular file, so nothing waits on a FIFO.
bool HeldByAnother(const std::string& path) {
  FdGuard fd;
  fd.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd.fd < 0) return false;
  if (TryLock(fd.fd)) return false;
  return errno == EWOULDBLOCK;
}

[[noreturn]] void RefuseSpecial(const std::string& output, const std::string& path) {
  throw EInOutError("Cannot create file \"" + output + "\". \"" + path +
                    "\" is not a regular file; it is left as it is.");
}

}  // namespace

TOutputFile::~TOutputFile() { Abandon(); }

void TOutputFile::Fail(const std::string& what, int err) {
  throw EInOutError(what + " \"" + fileName_ + "\". " + SysText(err));
}

void TOutputFile::Create(const std::string& fileName, bool backup, bool streamed) {
  fileName_ = ResolveLink(fileName);
  tempName_ = SiblingName(fileName_, PartialSuffix);
  bakName_ = SiblingName(fileName_, ".bak");
  backup_ = backup;
  broken_ = false;
  buffer_.clear();
  buffer_.reserve(FlushSize + FlushSize / 2);

  const TPathKind kind = KindOf(fileName_);
  if (kind == TPathKind::Folder) Fail("Cannot create file", EISDIR);
  if (kind == TPathKind::Special) RefuseSpecial(fileName_, fileName_);
  if (kind == TPathKind::Regular && HeldByAnother(fileName_)) throw EInOutError(LockedMessage);
  if (backup && KindOf(bakName_) != TPathKind::Missing && KindOf(bakName_) != TPathKind::Regular)
    RefuseSpecial(fileName_, bakName_);
  // Never opened at all when it is something else: opening a device or a
  // FIFO can block or act.
  struct stat st;
  if (::lstat(tempName_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RefuseSpecial(fileName_, tempName_);

  // The temporary name is shared by every export of this output, so its
  // lock is what keeps two of them apart. The file may be renamed into place
  // by its holder between our open and our lock: then the lock is on the
  // finished output, not on a temporary file, and we open again.
  for (int attempt = 0;; ++attempt) {
    FdGuard file;
    file.fd = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (file.fd < 0) {
      if (errno == ELOOP || errno == ENXIO) RefuseSpecial(fileName_, tempName_);
      Fail("Cannot create file", errno);
    }
    struct stat opened;
    if (::fstat(file.fd, &opened) != 0) Fail("Cannot create file", errno);
    if (!S_ISREG(opened.st_mode)) RefuseSpecial(fileName_, tempName_);
    if (!TryLock(file.fd)) throw EInOutError(LockedMessage);
    struct stat now;
    if (::stat(tempName_.c_str(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
      if (attempt < 10) continue;
      throw EInOutError(LockedMessage);
    }
    // Emptied only once the lock is ours: a stale temporary file of a run
    // that died is reused, a live one is never touched.
    if (::ftruncate(file.fd, 0) != 0) Fail("Cannot create file", errno);
    int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = file.fd;
    file.fd = -1;
    break;
  }
  written_ = kicked_ = 0;
  compressor_ = streamed ? TOutputCompressor::ForName(fileName_) : nullptr;
}

void TOutputFile::Flush() {
  if (fd_ < 0) throw EInOutError("Cannot write file \"" + fileName_ + "\". The file is not open.");
  if (broken_) throw EInOutError("Cannot write file \"" + fileName_ + "\". An earlier write failed.");
  if (compressor_) {
    packed_.clear();
    try {
      compressor_->Compress(buffer_, packed_);
    } catch (...) {
      buffer_.clear();
      broken_ = true;
      throw;
    }
    buffer_.clear();
    WriteToFile(packed_);
  } else {
    WriteToFile(buffer_);
    buffer_.clear();
  }
  // Start writing back what is written so far, so the sync at Commit only
  // waits for the tail instead of the whole file. Failures show at Commit.
  if (written_ - kicked_ >= WritebackChunk) {
    ::sync_file_range(fd_, static_cast<off_t>(kicked_), static_cast<off_t>(written_ - kicked_),
                      SYNC_FILE_RANGE_WRITE);
    kicked_ = written_;
  }
}

void TOutputFile::WriteToFile(const std::string& bytes) {
  if (int err = WriteAll(fd_, bytes)) {
    // Some of the bytes may have reached the file: nothing written later
    // could follow them correctly.
    buffer_.clear();
    broken_ = true;
    Fail("Cannot write file", err);
  }
  written_ += bytes.size();
}

void TOutputFile::Commit() {
  if (fd_ < 0) return;
  try {
    Flush();
    if (compressor_) {
      packed_.clear();
      compressor_->Finish(packed_);
      WriteToFile(packed_);
      compressor_.reset();
    }
    // Some file systems report a failed write only here (delayed
    // allocation, network shares): an unchecked close would report a lost
    // tail as success.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail("Cannot write file", errno);
    MoveIntoPlace();
  } catch (...) {
    Abandon();
    throw;
  }
  // The lock is held until the output is in place.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot write file", errno);
}

void TOutputFile::MoveIntoPlace() {
  TPathKind kind = KindOf(fileName_);
  if (kind == TPathKind::Folder) Fail("Cannot create file", EISDIR);
  if (kind == TPathKind::Special) RefuseSpecial(fileName_, fileName_);
  bool movedAside = false;
  if (backup_ && kind == TPathKind::Regular) {
    TPathKind bakKind = KindOf(bakName_);
    if (bakKind != TPathKind::Missing && bakKind != TPathKind::Regular) RefuseSpecial(fileName_, bakName_);
    if (bakKind == TPathKind::Regular && ::unlink(bakName_.c_str()) != 0 && errno != ENOENT)
      throw EInOutError("Cannot delete file \"" + bakName_ + "\". " + SysText(errno));
    // A second name for the earlier output keeps the output name valid until
    // the rename below replaces it in one step; file systems without hard
    // links fall back to moving it aside.
    if (::link(fileName_.c_str(), bakName_.c_str()) != 0) {
      if (::rename(fileName_.c_str(), bakName_.c_str()) != 0)
        throw EInOutError("Cannot rename file \"" + fileName_ + "\" to \"" + bakName_ + "\". " + SysText(errno));
      movedAside = true;
    }
  }
  if (::rename(tempName_.c_str(), fileName_.c_str()) != 0) {
    int err = errno;
    if (movedAside) ::rename(bakName_.c_str(), fileName_.c_str());
    throw EInOutError("Cannot rename file \"" + tempName_ + "\" to \"" + fileName_ + "\". " + SysText(err));
  }
}

void TOutputFile::Abandon() {
  buffer_.clear();
  compressor_.reset();
  if (fd_ < 0) return;
  // Deleted while the lock is still ours, so it is never another export's
  // temporary file that goes.
  ::unlink(tempName_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace rowspill
