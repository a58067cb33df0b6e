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
    p += w;
    left -= static_cast<size_t>(w);
  }
  return 0;
}

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
  auto fail = [&](int err) {
    throw EInOutError("Unable to write to " + fileName + ": " + std::strerror(err));
  };
  std::filesystem::path target(fileName);
  std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  std::string tmpl = dir + "/." + target.filename().string() + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) fail(errno);
  struct stat st;
  if (stat(fileName.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else
    fchmod(fd, 0644);
  if (int err = WriteAll(fd, bytes)) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    fail(err);
  }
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
