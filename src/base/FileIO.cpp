/*
 * POSIX descriptor helpers for reading and writing whole files. ReadRegularFile checks the path's
 * type both before and after opening, so it only reads regular files. WriteAll loops until every
 * byte is out. WriteFileAtomically uses WriteAll on a temporary file, flushes it and renames it
 * over the target.
 */
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Errors.h"

namespace rowspill {

int WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write moves p past the written bytes and tries again with the rest; empty input
    // returns 0 without writing.
    p += w;
    left -= static_cast<size_t>(w);
  }
  return 0;
}

int ReadRegularFile(const std::string& fileName, std::string& bytes) {
  bytes.clear();
  // Opening a device can act on it: look before opening.
  struct stat before;
  if (::stat(fileName.c_str(), &before) != 0) return errno;
  if (S_ISDIR(before.st_mode)) return EISDIR;
  if (!S_ISREG(before.st_mode)) return ENODEV;
  // O_NONBLOCK keeps the open from waiting if the path became a FIFO after the stat; ENXIO from
  // the open is reported as ENODEV.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENXIO ? ENODEV : errno;
  struct stat st;
  // This checks the opened descriptor itself, because the path may have been replaced between the
  // stat and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ENODEV;
  }
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      int err = errno;
      ::close(fd);
      bytes.clear();
      return err;
    }
    if (r == 0) break;
    bytes.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return 0;
}

std::string NotRegularFileText(const std::string& fileName) {
  return "\"" + fileName + "\" is not a regular file";
}

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
  auto fail = [&](int err) {
    throw EInOutError("Unable to write to " + fileName + ": " + std::strerror(err));
  };
  struct stat existing;
  if (::stat(fileName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    throw EInOutError("Unable to write to " + fileName + ": " + NotRegularFileText(fileName) + "; it is left as it is.");
  std::filesystem::path target(fileName);
  std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  // The temporary file sits in the target's folder so the rename stays on one file system:
  // "out/a.csv" gives "out/.a.csv.tmp-XXXXXX", and "a.csv" gives "./.a.csv.tmp-XXXXXX".
  std::string tmpl = dir + "/." + target.filename().string() + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) fail(errno);
  struct stat st;
  // mkstemp creates the file with mode 0600, so the existing file's permission bits are copied, or
  // 0644 is used for a new file.
  if (stat(fileName.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else
    fchmod(fd, 0644);
  if (int err = WriteAll(fd, bytes)) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    fail(err);
  }
  // The data is flushed before the rename, so the name never points at unwritten content; on each
  // failure the temporary file is removed and the target stays untouched.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    fail(err);
  }
  if (::rename(tmpl.c_str(), fileName.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    fail(err);
  }
}

}  // namespace rowspill
