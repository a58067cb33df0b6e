// Plain file output shared by the INI service, the log line writer and the
// output files: complete writes and atomic replacement of a file.
#pragma once

#include <string>
#include <string_view>

namespace rowspill {

// Writes all bytes to an open descriptor, retrying short writes and EINTR.
// Returns 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Reads a whole file into `bytes`. Returns 0, or an errno: ENOENT for a
// missing file, EISDIR for a folder, ENODEV for any other path that is not
// a regular file (a FIFO, a device, a socket), which is refused without
// ever blocking on it. `bytes` is left empty on failure.
int ReadRegularFile(const std::string& fileName, std::string& bytes);

// The text for a path that is not a regular file: "<path>" is not a regular
// file.
std::string NotRegularFileText(const std::string& fileName);

// Writes bytes to a file through a temporary file in the same folder and a
// rename; keeps the existing file's permissions. Raises EInOutError
// "Unable to write to <file>: <reason>"; an existing path that is not a
// regular file is refused, never replaced.
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);

}  // namespace rowspill
