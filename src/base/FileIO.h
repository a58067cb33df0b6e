// Plain file output shared by the INI service, the log line writer and the
// output files: complete writes and atomic replacement of a file.
#pragma once

#include <string>
#include <string_view>

namespace rowspill {

// Writes all bytes to an open descriptor, retrying short writes and EINTR.
// Returns 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Writes bytes to a file through a temporary file in the same folder and a
// rename; keeps the existing file's permissions. Raises EInOutError
// "Unable to write to <file>: <reason>".
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);

}  // namespace rowspill
